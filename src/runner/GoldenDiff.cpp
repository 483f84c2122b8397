#include "runner/GoldenDiff.h"

#include <map>
#include <pugixml.hpp>
#include <regex>

namespace {

constexpr const char* kMissing = "(missing)";

struct Leaf {
    std::string path;
    std::string name;
    std::string value;
};

// The document's leaf elements in document order, walked without recursion so that deep
// nesting cannot exhaust the stack.
bool Flatten(const std::string& text, std::vector<Leaf>& leaves) {
    pugi::xml_document doc;
    if (!doc.load_buffer(text.data(), text.size(), pugi::parse_default & ~pugi::parse_doctype)) {
        return false;
    }
    struct Frame {
        pugi::xml_node node;
        std::string path;
    };
    std::vector<Frame> stack;
    for (pugi::xml_node n = doc.last_child(); n; n = n.previous_sibling()) {
        if (n.type() == pugi::node_element) stack.push_back({n, n.name()});
    }
    while (!stack.empty()) {
        Frame frame = std::move(stack.back());
        stack.pop_back();
        bool hasElement = false;
        std::map<std::string, int> seen;
        std::vector<Frame> children;
        for (pugi::xml_node c = frame.node.first_child(); c; c = c.next_sibling()) {
            if (c.type() != pugi::node_element) continue;
            hasElement = true;
            const int index = ++seen[c.name()];
            children.push_back({c, frame.path + "/" + c.name() +
                                       (index > 1 ? "[" + std::to_string(index) + "]" : "")});
        }
        if (!hasElement) leaves.push_back({frame.path, frame.node.name(), frame.node.text().get()});
        for (auto it = children.rbegin(); it != children.rend(); ++it) stack.push_back(*it);
    }
    return true;
}

void Normalise(std::vector<Leaf>& leaves, const std::set<std::string>& volatileElements) {
    std::vector<std::pair<std::string, std::string>> masks;
    for (const Leaf& leaf : leaves) {
        if (volatileElements.count(leaf.name) != 0 && leaf.value.size() >= 4) {
            masks.emplace_back(leaf.value, "<" + leaf.name + ">");
        }
    }
    static const std::regex kDate(R"(\b\d{1,2}[/.-]\d{1,2}[/.-]\d{2,4}\b)");
    static const std::regex kTime(R"(\b\d{1,2}:\d{2}(:\d{2})?\b)");
    for (Leaf& leaf : leaves) {
        if (volatileElements.count(leaf.name) != 0) continue;
        for (const auto& [value, name] : masks) {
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
