// The reply reader against the W3C XML Conformance Test Suite: every XML 1.0 document of the
// suite that the reader can judge (UTF-8 or ASCII, no external entity needed) must load when it
// is well-formed (the "valid" and "invalid" cases) and must not load when it is not ("not-wf").
// Prints each case that goes the wrong way and the counts; exit status 1 when any did, 77 (a
// skip) when the suite is not there.
//
//   xml_conformance [XMLCONF_DIR]    (TILLBRIDGE_XMLCONF_DIR in the environment wins)
//
// The processor names characters by the rules of XML 1.0 up to its fourth edition (as MSXML
// does): the documents that are well-formed only under the fifth edition's wider name rules are
// counted apart and not judged; every not-wf document of any edition is.

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <map>
#include <regex>
#include <string>
#include <vector>

#include "reply/XmlReader.h"
#include "xml/Document.h"

namespace fs = std::filesystem;

namespace {

constexpr int kSkipped = 77;

std::string ReadFile(const fs::path& path) {
    std::ifstream in(path, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

struct Case {
    std::map<std::string, std::string> attributes;
    fs::path file;
    std::string Get(const std::string& name, const std::string& otherwise = "") const {
        const auto found = attributes.find(name);
        return found == attributes.end() ? otherwise : found->second;
    }
};

// The TEST elements of one collection file: its content is a run of elements (an external
// entity of the index), so it is read inside an element of its own.
bool ReadCollection(const fs::path& file, std::vector<Case>& cases) {
    std::string text = ReadFile(file);
    if (text.rfind("<?xml", 0) == 0) text.erase(0, text.find("?>") + 2);
    xml::Document doc;
    xml::Problem problem;
    if (!doc.Parse("<collection>" + text + "</collection>", &problem)) {
        std::fprintf(stderr, "%s: line %d: %s\n", file.string().c_str(), problem.line,
                     problem.reason.c_str());
        return false;
    }
    for (std::size_t i = 0; i < doc.Size(); ++i) {
        if (doc.Name(i) != "TEST") continue;
        Case c;
        for (std::size_t k = 0; k < doc.AttributeCount(i); ++k) {
            const auto [name, value] = doc.AttributeAt(i, k);
            c.attributes[std::string(name)] = std::string(value);
        }
        c.file = file.parent_path() / c.Get("URI");
        cases.push_back(std::move(c));
    }
    return true;
}

// The collections in the index's order: its entities, each a SYSTEM file, in the order of
// their references.
std::vector<fs::path> Collections(const fs::path& dir) {
    const std::string index = ReadFile(dir / "xmlconf.xml");
    std::map<std::string, std::string> files;
    const std::regex declaration(R"(<!ENTITY\s+(\S+)\s+SYSTEM\s+"([^"]+)\")");
    for (std::sregex_iterator m(index.begin(), index.end(), declaration), end; m != end; ++m) {
        files[(*m)[1]] = (*m)[2];
    }
    std::vector<fs::path> collections;
    const std::regex reference(R"(&([A-Za-z0-9._-]+);)");
    const std::size_t body = index.find("<TESTSUITE");
    if (body == std::string::npos) return collections;
    for (std::sregex_iterator m(index.begin() + static_cast<long>(body), index.end(), reference),
         end;
         m != end; ++m) {
        if (const auto found = files.find((*m)[1]); found != files.end()) {
            collections.push_back(dir / found->second);
        }
    }
    return collections;
}

// UTF-8 or ASCII: no byte order mark but UTF-8's, and no other encoding declared.
bool ReaderCanJudge(const std::string& bytes) {
    std::string text = bytes;
    if (text.rfind("\xEF\xBB\xBF", 0) == 0) text.erase(0, 3);
    if (!text.empty() && (text[0] == '\0' || static_cast<unsigned char>(text[0]) >= 0xFE)) {
        return false;  // UTF-16 or UTF-32, with or without a mark
    }
    static const std::regex encoding(R"(^<\?xml[^>]*encoding\s*=\s*["']([^"']*)["'])",
                                     std::regex::icase);
    std::smatch m;
    const std::string head = text.substr(0, 200);
    if (!std::regex_search(head, m, encoding)) return true;
    std::string name = m[1];
    for (char& c : name) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    return name == "utf-8" || name == "utf8" || name == "us-ascii" || name == "ascii";
}

bool Has(const std::string& list, const std::string& word) {
    return (" " + list + " ").find(" " + word + " ") != std::string::npos;
}

}  // namespace

int main(int argc, char** argv) {
    const char* given = std::getenv("TILLBRIDGE_XMLCONF_DIR");
    const fs::path dir = given != nullptr && *given != '\0' ? given : argc > 1 ? argv[1] : "";
    std::error_code error;
    if (dir.empty() || !fs::is_regular_file(dir / "xmlconf.xml", error)) {
        std::printf("skipped: no W3C XML conformance suite at \"%s\" (give its xmlconf directory "
                    "in TILLBRIDGE_XMLCONF_DIR or to CMake as TILLBRIDGE_XMLCONF_DIR)\n",
                    dir.string().c_str());
        return kSkipped;
    }
    std::vector<Case> cases;
    for (const fs::path& collection : Collections(dir)) {
        if (!ReadCollection(collection, cases)) return 1;
    }

    int judged = 0, fifthEditionOnly = 0, notJudged = 0, wrong = 0;
    std::map<std::string, int> byType;
    for (const Case& c : cases) {
        const std::string type = c.Get("TYPE");
        const std::string recommendation = c.Get("RECOMMENDATION", "XML1.0");
        const bool wellFormed = type != "not-wf";
        if ((type != "not-wf" && type != "valid" && type != "invalid") ||
            c.Get("ENTITIES", "none") != "none" || c.Get("VERSION", "1.0") != "1.0" ||
            recommendation.rfind("XML1.0", 0) != 0) {
            ++notJudged;
            continue;
        }
        const std::string editions = c.Get("EDITION");
        if (wellFormed && !editions.empty() && !Has(editions, "4")) {
            ++fifthEditionOnly;
            continue;
        }
        const std::string bytes = ReadFile(c.file);
        if (!ReaderCanJudge(bytes)) {
            ++notJudged;
            continue;
        }
        ++judged;
        ++byType[type];
        CXmlReader reader;
        const bool loaded = reader.Load(bytes);
        if (loaded != wellFormed) {
            ++wrong;
            std::printf("%s %s (%s): %s\n", c.Get("ID").c_str(), type.c_str(),
                        c.file.string().c_str(),
                        loaded ? "loads" : reader.GetErrorText().c_str());
        }
    }
    std::printf("%d documents judged (%d not-wf, %d valid, %d invalid), %d the wrong way; %d "
                "well-formed only under the fifth edition's name rules and %d others (another "
                "encoding, external entities, XML 1.1, namespaces, optional errors) not judged\n",
                judged, byType["not-wf"], byType["valid"], byType["invalid"], wrong,
                fifthEditionOnly, notJudged);
    return wrong == 0 && judged > 0 ? 0 : 1;
}
