/*
 * Flattens two XML documents into lists of leaf elements, masks the values that change between
 * runs and reports the leaves that differ or exist on one side only. CompareDocuments runs Flatten
 * and then Normalise on each document separately, as the masks come from that document's own
 * volatile values, and pairs the leaves by path. If either text does not parse, the two are
 * compared as plain strings instead.
 */
#include "runner/GoldenDiff.h"

#include <map>
#include <regex>
#include <string_view>

#include "xml/Document.h"

namespace {

constexpr const char* kMissing = "(missing)";

struct Leaf {
    std::string path;
    std::string name;
    std::string value;
};

// The document's leaf elements in document order, each with its path. A text that is not one
// well-formed document, as the reply reader judges it, has none.
bool Flatten(const std::string& text, std::vector<Leaf>& leaves) {
    xml::Document doc;
    if (!doc.Parse(text)) return false;
    // Element numbers run in document order and End is one past an element's last descendant, so a
    // parent's path is ready before its children need it.
    std::vector<std::string> paths(doc.Size());
    paths[0] = std::string(doc.Name(0));
    for (std::size_t element = 0; element < doc.Size(); ++element) {
        std::map<std::string_view, int> seen;
        for (std::size_t child = element + 1; child < doc.End(element); child = doc.End(child)) {
            // Repeats are counted by name under one parent: two b elements in a become "a/b" and
            // "a/b[2]", which keeps each path unique.
            const int index = ++seen[doc.Name(child)];
            paths[child] = paths[element] + "/" + std::string(doc.Name(child)) +
                           (index > 1 ? "[" + std::to_string(index) + "]" : "");
        }
        if (doc.End(element) == element + 1) {
            leaves.push_back({std::move(paths[element]), std::string(doc.Name(element)),
                              std::string(doc.Text(element))});
        }
    }
    return true;
}

void Normalise(std::vector<Leaf>& leaves, const std::set<std::string>& volatileElements) {
    // Gathered from all leaves first, so a value is masked even in a leaf ahead of its own
    // element. Dates come after the masks, as a volatile value holding a date must still be found
    // as it stands.
    std::vector<std::pair<std::string, std::string>> masks;
    for (const Leaf& leaf : leaves) {
        // A value under 4 characters, such as "1", would turn up inside unrelated numbers.
        if (volatileElements.count(leaf.name) != 0 && leaf.value.size() >= 4) {
            masks.emplace_back(leaf.value, "<" + leaf.name + ">");
        }
    }
    static const std::regex kDate(R"(\b\d{1,2}[/.-]\d{1,2}[/.-]\d{2,4}\b)");
    static const std::regex kTime(R"(\b\d{1,2}:\d{2}(:\d{2})?\b)");
    for (Leaf& leaf : leaves) {
        if (volatileElements.count(leaf.name) != 0) continue;
        for (const auto& [value, name] : masks) {
            // The search goes on behind the inserted name: a value "Code" in an element Code turns
            // into the bracketed name, which would match again without end.
            for (std::size_t at = leaf.value.find(value); at != std::string::npos;
                 at = leaf.value.find(value, at + name.size())) {
                leaf.value.replace(at, value.size(), name);
            }
        }
        leaf.value = std::regex_replace(leaf.value, kDate, "<date>");
        leaf.value = std::regex_replace(leaf.value, kTime, "<time>");
    }
}

}  // namespace

std::vector<ElementDifference> CompareDocuments(const std::string& golden,
                                                const std::string& actual,
                                                const std::set<std::string>& volatileElements) {
    std::vector<Leaf> expectedLeaves;
    std::vector<Leaf> actualLeaves;
    if (!Flatten(golden, expectedLeaves) || !Flatten(actual, actualLeaves)) {
        if (golden == actual) return {};
        return {{"(document)", golden, actual}};
    }
    Normalise(expectedLeaves, volatileElements);
    Normalise(actualLeaves, volatileElements);

    std::map<std::string, const Leaf*> actualByPath;
    for (const Leaf& leaf : actualLeaves) actualByPath[leaf.path] = &leaf;
    std::vector<ElementDifference> differences;
    std::set<std::string> matched;
    for (const Leaf& leaf : expectedLeaves) {
        const auto found = actualByPath.find(leaf.path);
        if (found == actualByPath.end()) {
            // A missing element counts even when its name is volatile; only its value is ignored.
            differences.push_back({leaf.path, leaf.value, kMissing});
            continue;
        }
        matched.insert(leaf.path);
        if (volatileElements.count(leaf.name) == 0 && found->second->value != leaf.value) {
            differences.push_back({leaf.path, leaf.value, found->second->value});
        }
    }
    for (const Leaf& leaf : actualLeaves) {
        if (matched.count(leaf.path) == 0) differences.push_back({leaf.path, kMissing, leaf.value});
    }
    return differences;
}

std::string DescribeDifferences(const std::vector<ElementDifference>& differences) {
    std::string text;
    for (const ElementDifference& d : differences) {
        text += d.path + ": expected \"" + d.expected + "\", got \"" + d.actual + "\"\n";
    }
    return text;
}
