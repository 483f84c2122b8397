/*
 * Assembles replies as text from two parts kept separately: the elements of the command block and
 * a body of further blocks. Open, Element and Close append to the body at the depth of the stack
 * of open names, while Command can add to the first part at any time. Text joins the two.
 * WithElements edits the finished text and depends on its exact tabs and line ends.
 */
#include "Reply.h"

#include "Texts.h"

namespace tillgate {
namespace {

std::string Line(std::size_t depth, std::string_view name, std::string_view value) {
    std::string line(depth, '\t');
    line += "<";
    line += name;
    line += ">";
    line += XmlText(value);
    line += "</";
    line += name;
    line += ">\r\n";
    return line;
}

}  // namespace

ReplyWriter::ReplyWriter(std::string_view origin, std::string_view returnCode,
                         std::string_view status, std::string_view text) {
    m_command.emplace_back("ResponseOrigin", std::string(origin));
    m_command.emplace_back("HLVXReturnCode", std::string(returnCode));
    m_command.emplace_back("CmdStatus", std::string(status));
    m_command.emplace_back("TextResponse", std::string(text));
}

ReplyWriter& ReplyWriter::Open(std::string_view name) {
    // The extra tab accounts for the root element, which itself stands at column 0.
    m_body += std::string(m_open.size() + 1, '\t') + "<" + std::string(name) + ">\r\n";
    m_open.emplace_back(name);
    return *this;
}

ReplyWriter& ReplyWriter::Close() {
    // A Close with nothing open is ignored, so back() is not called on an empty vector.
    if (m_open.empty()) return *this;
    m_body += std::string(m_open.size(), '\t') + "</" + m_open.back() + ">\r\n";
    m_open.pop_back();
    return *this;
}

ReplyWriter& ReplyWriter::Element(std::string_view name, std::string_view value) {
    m_body += Line(m_open.size() + 1, name, value);
    return *this;
}

ReplyWriter& ReplyWriter::Command(std::string_view name, std::string_view value) {
    m_command.emplace_back(std::string(name), std::string(value));
    return *this;
}

std::string ReplyWriter::Text() const {
    std::string text = "<?xml version=\"1.0\"?>\r\n<RStream>\r\n\t<CmdResponse>\r\n";
    for (const auto& [name, value] : m_command) text += Line(2, name, value);
    text += "\t</CmdResponse>\r\n";
    text += m_body;
    // Closes the blocks still open, innermost first, without touching m_open; the writer can go on
    // afterwards and be asked for its text again.
    for (std::size_t depth = m_open.size(); depth > 0; --depth) {
        text += std::string(depth, '\t') + "</" + m_open[depth - 1] + ">\r\n";
    }
    text += "</RStream>\r\n";
    return text;
}

std::string SimpleReply(std::string_view origin, std::string_view returnCode,
                        std::string_view status, std::string_view text) {
    return ReplyWriter(origin, returnCode, status, text).Text();
}

std::string WithElements(std::string reply,
                         const std::vector<std::pair<std::string, std::string>>& elements) {
    // The writer puts each element on a line of its own with its text escaped, so the first
    // "<Name>" opens the first element of that name and the next "</Name>" closes it.
    std::string added;
    for (const auto& [name, value] : elements) {
        const std::string open = "<" + name + ">";
        const std::size_t at = reply.find(open);
        // A failed first search passes npos on, so the one test below covers both a name not found
        // and an element without its end.
        const std::size_t end = at == std::string::npos ? at : reply.find("</" + name + ">", at);
        if (end != std::string::npos) {
            reply.replace(at + open.size(), end - at - open.size(), XmlText(value));
        } else {
            added += Line(2, name, value);
        }
    }
    if (added.empty()) return reply;
    // New elements go before the end of the first TranResponse block, and their two tabs fit its
    // depth.
    const std::size_t block = reply.find("\t</TranResponse>\r\n");
    if (block != std::string::npos) return reply.insert(block, added);
    const std::size_t root = reply.rfind("</RStream>");
    // Without a root end nothing can be added, but replacements already made are kept.
    if (root == std::string::npos) return reply;
    return reply.insert(root, "\t<TranResponse>\r\n" + added + "\t</TranResponse>\r\n");
}

}  // namespace tillgate
