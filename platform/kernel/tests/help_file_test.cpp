// The program's help file, TRESSIL.HLP: one HTML file whose anchors are the
// keywords that the program opens it at. The file is read from the source
// tree; nothing of the program is needed.
#include <gtest/gtest.h>

#include <algorithm>
#include <cctype>
#include <map>
#include <set>
#include <string>
#include <vector>

#include "testsupport/files.h"

namespace {

// Compared byte for byte with the name attributes of the anchors, so case and blanks count. A new
// keyword here needs a topic with its own anchor after the first rule and a link in the index.
const char* const KEYWORDS[] = {
    "invalid data",
    "unknown multipart",
    "ask encode",
    "invalid checksum",
    "General Configuration",
    "Encoding Configuration",
    "Decoding Configuration",
    "Keyboard",
    "Commands",
    "Procedures",
    "support",
    "cannot encode",
    "cannot decode",
};

std::string ReadHelpFile() {
    return testsupport::ReadFile(std::string(TRESSIL_SOURCE_DIR) + "/shell/help/TRESSIL.HLP");
}

std::string Lower(std::string text) {
    for (char& c : text) {
        // tolower is undefined for negative values other than EOF, and a UTF-8 byte above 0x7F is
        // negative where char is signed.
        c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    }
    return text;
}

// One tag of the document, with its attributes (names in lower case) and
// where it stands.
struct Tag {
    std::string name;  // lower case; "/p" for an end tag
    std::map<std::string, std::string> attributes;
    // Offset of the tag's opening bracket in the whole text. The tests use it to compare the order
    // of tags and to get from an anchor back to its tag.
    size_t position;
};

// A small tokenizer for the HTML the help file is written in: comments are
// skipped, attribute values may be quoted with " or '. A tag that is never
// closed fails the test.
std::vector<Tag> ReadTags(const std::string& html) {
    std::vector<Tag> tags;
    size_t i = 0;
    while ((i = html.find('<', i)) != std::string::npos) {
        if (html.compare(i, 4, "<!--") == 0) {
            size_t end = html.find("-->", i);
            EXPECT_NE(end, std::string::npos) << "unclosed comment at " << i;
            // Resumes after the three characters of the end mark. An unclosed comment moves to the
            // end of the text, so the loop stops.
            i = end == std::string::npos ? html.size() : end + 3;
            continue;
        }
        size_t end = i + 1;
        char quote = 0;
        // A closing bracket inside quotes does not end the tag: in title="x>y" it is part of the
        // value. Only the kind of quote that opened the value closes it.
        while (end < html.size() && (quote != 0 || html[end] != '>')) {
            if (quote == 0 && (html[end] == '"' || html[end] == '\'')) {
                quote = html[end];
            } else if (html[end] == quote) {
                quote = 0;
            }
            ++end;
        }
        EXPECT_LT(end, html.size()) << "unclosed tag at " << i;
        // The EXPECT above records the failure but goes on, so the loop has to be left here.
        if (end >= html.size()) {
            break;
        }
        std::string body = html.substr(i + 1, end - i - 1);
        Tag tag{"", {}, i};
        size_t p = 0;
        // The name runs to the first blank, so an end tag keeps its slash: "/P" becomes "/p".
        while (p < body.size() && !std::isspace(static_cast<unsigned char>(body[p]))) {
            ++p;
        }
        tag.name = Lower(body.substr(0, p));
        while (p < body.size()) {
            while (p < body.size() && std::isspace(static_cast<unsigned char>(body[p]))) {
                ++p;
            }
            size_t nameStart = p;
            while (p < body.size() && body[p] != '=' &&
                   !std::isspace(static_cast<unsigned char>(body[p]))) {
                ++p;
            }
            std::string name = Lower(body.substr(nameStart, p - nameStart));
            std::string value;
            if (p < body.size() && body[p] == '=') {
                ++p;
                if (p < body.size() && (body[p] == '"' || body[p] == '\'')) {
                    // q is the quote that opened the value, and the search for its partner starts
                    // behind it. Blanks and the other kind of quote stay in the value.
                    char q = body[p++];
                    size_t valueEnd = body.find(q, p);
                    value = body.substr(p, valueEnd - p);
                    p = valueEnd == std::string::npos ? body.size() : valueEnd + 1;
                } else {
                    size_t valueStart = p;
                    while (p < body.size() && !std::isspace(static_cast<unsigned char>(body[p]))) {
                        ++p;
                    }
                    value = body.substr(valueStart, p - valueStart);
                }
            }
            if (!name.empty()) {
                tag.attributes[name] = value;
            }
        }
        tags.push_back(tag);
        i = end + 1;
    }
    return tags;
}

std::string PercentDecoded(const std::string& text) {
    std::string out;
    for (size_t i = 0; i < text.size(); ++i) {
        // Both digits must be present and hexadecimal, else the percent sign stays as it is:
        // "ask%20encode" gives "ask encode", while a final "%2" is kept.
        if (text[i] == '%' && i + 2 < text.size() && std::isxdigit((unsigned char)text[i + 1]) &&
            std::isxdigit((unsigned char)text[i + 2])) {
            out += static_cast<char>(std::stoi(text.substr(i + 1, 2), nullptr, 16));
            i += 2;
        } else {
            out += text[i];
        }
    }
    return out;
}

// Text between two positions with the tags taken out.
std::string TextBetween(const std::string& html, size_t from, size_t to) {
    std::string text;
    // Assumes that from is not inside a tag, or the rest of that tag would count as text. The
    // anchors' positions meet this, as they stand on the opening bracket.
    bool inTag = false;
    // The end may be npos when no further rule was found; the size check then ends the loop.
    for (size_t i = from; i < to && i < html.size(); ++i) {
        if (html[i] == '<') {
            inTag = true;
        } else if (html[i] == '>') {
            inTag = false;
        } else if (!inTag) {
            text += html[i];
        }
    }
    return text;
}

class HelpFile : public ::testing::Test {
  protected:
    // Reads the file afresh for each test and builds what the tests share: the tags in order, the
    // anchor positions and the first rule. A failed ASSERT here keeps the test body from running.
    void SetUp() override {
        html_ = ReadHelpFile();
        ASSERT_FALSE(html_.empty()) << "shell/help/TRESSIL.HLP is missing or empty";
        tags_ = ReadTags(html_);
        for (const Tag& tag : tags_) {
            if (tag.name == "a" && tag.attributes.count("name")) {
                const std::string& name = tag.attributes.at("name");
                EXPECT_TRUE(anchors_.emplace(name, tag.position).second)
                    << "anchor given twice: " << name;
            }
            if (tag.name == "hr" && firstRule_ == std::string::npos) {
                firstRule_ = tag.position;
            }
        }
    }

    std::string html_;
    std::vector<Tag> tags_;
    std::map<std::string, size_t> anchors_;
    size_t firstRule_ = std::string::npos;
};

TEST_F(HelpFile, IsOneUtf8HtmlDocument) {
    EXPECT_EQ(html_.rfind("<!DOCTYPE html>", 0), 0u);
    EXPECT_NE(Lower(html_).find("<meta charset=\"utf-8\">"), std::string::npos);
    // Every byte sequence is well-formed UTF-8.
    for (size_t i = 0; i < html_.size();) {
        unsigned char c = static_cast<unsigned char>(html_[i]);
        // The high bits of the lead byte give the number of bytes that follow: 0xC3 shifted right
        // by five is 0x6, so one. A continuation byte such as 0xA9 has the top bits 10 and cannot
        // lead, which gives -1.
        int follow = c < 0x80           ? 0
                     : (c >> 5) == 0x6  ? 1
                     : (c >> 4) == 0xE  ? 2
                     : (c >> 3) == 0x1E ? 3
                                        : -1;
        ASSERT_GE(follow, 0) << "bad UTF-8 lead byte at " << i;
        ASSERT_LT(i + follow, html_.size()) << "UTF-8 sequence cut at the end";
        for (int k = 1; k <= follow; ++k) {
            ASSERT_EQ(static_cast<unsigned char>(html_[i + k]) >> 6, 0x2) << "at " << i;
        }
        i += follow + 1;
    }
}

TEST_F(HelpFile, TagsAreClosedInOrder) {
    // Elements without an end tag; a start tag not listed here is pushed and must be closed. A new
    // void element in the help file has to be added, in lower case.
    const std::set<std::string> voidTags = {"!doctype", "meta", "br", "hr", "img"};
    std::vector<std::string> open;
    for (const Tag& tag : tags_) {
        if (voidTags.count(tag.name)) {
            continue;
        }
        if (tag.name[0] == '/') {
            ASSERT_FALSE(open.empty()) << tag.name << " at " << tag.position;
            // The innermost open tag must be the one that is closed: with html, body and p open,
            // only "/p" is right.
            ASSERT_EQ("/" + open.back(), tag.name) << "at " << tag.position;
            open.pop_back();
        } else {
            open.push_back(tag.name);
        }
    }
    EXPECT_TRUE(open.empty());
}

TEST_F(HelpFile, EveryKeywordHasATopicOfItsOwn) {
    for (const char* keyword : KEYWORDS) {
        auto anchor = anchors_.find(keyword);
        ASSERT_NE(anchor, anchors_.end()) << "no anchor for \"" << keyword << "\"";
        // The anchor names a topic heading, and the topic (up to the next
        // rule) has text of its own.
        auto tag = std::find_if(tags_.begin(), tags_.end(),
                                [&](const Tag& t) { return t.position == anchor->second; });
        // std::prev below needs a tag before this one. The anchor has to come directly after the
        // start tag of its h2.
        ASSERT_NE(tag, tags_.begin());
        EXPECT_EQ(std::prev(tag)->name, "h2") << keyword;
        size_t next = html_.find("<hr>", anchor->second);
        EXPECT_GT(TextBetween(html_, anchor->second, next).size(), 300u) << keyword;
    }
}

TEST_F(HelpFile, IndexAtTheTopLinksToEveryKeyword) {
    ASSERT_TRUE(anchors_.count("index"));
    ASSERT_NE(firstRule_, std::string::npos);
    EXPECT_LT(anchors_["index"], firstRule_);
    std::set<std::string> indexTargets;
    for (const Tag& tag : tags_) {
        // Tags are in document order, so nothing after the first rule belongs to the index.
        if (tag.position > firstRule_) {
            break;
        }
        if (tag.name == "a" && tag.attributes.count("href")) {
            std::string href = tag.attributes.at("href");
            // An empty href fails here too, since index 0 of an empty string reads as NUL.
            ASSERT_EQ(href[0], '#') << href;
            indexTargets.insert(PercentDecoded(href.substr(1)));
        }
    }
    for (const char* keyword : KEYWORDS) {
        EXPECT_TRUE(indexTargets.count(keyword))
            << "the index does not link to \"" << keyword << "\"";
    }
    // Every keyword topic is a topic of the index, and the keyword topics
    // come after it.
    for (const char* keyword : KEYWORDS) {
        // A missing anchor would be inserted with position 0, which cannot be greater than the
        // rule's position, so it fails as well.
        EXPECT_GT(anchors_[keyword], firstRule_) << keyword;
    }
}

TEST_F(HelpFile, EveryLinkLeadsToAnAnchorOfTheFile) {
    int links = 0;
    for (const Tag& tag : tags_) {
        if (tag.name != "a" || !tag.attributes.count("href")) {
            continue;
        }
        ++links;
        const std::string& href = tag.attributes.at("href");
        ASSERT_FALSE(href.empty());
        EXPECT_EQ(href[0], '#') << "a link out of the file: " << href;
        EXPECT_EQ(href.find(' '), std::string::npos) << "blank in a link: " << href;
        EXPECT_TRUE(anchors_.count(PercentDecoded(href.substr(1)))) << "no anchor for " << href;
    }
    // Guards against a pass in which no links were looked at: the index alone needs one for each
    // of the 13 keywords.
    EXPECT_GE(links, static_cast<int>(std::size(KEYWORDS)));
}

TEST_F(HelpFile, NeedsNothingOutsideItself) {
    for (const Tag& tag : tags_) {
        EXPECT_FALSE(tag.attributes.count("src")) << tag.name << " at " << tag.position;
        EXPECT_NE(tag.name, "link") << "at " << tag.position;
        EXPECT_NE(tag.name, "script") << "at " << tag.position;
        EXPECT_NE(tag.name, "iframe") << "at " << tag.position;
        EXPECT_NE(tag.name, "object") << "at " << tag.position;
    }
    // The whole text is searched, so a web address in a comment or in plain prose fails too.
    std::string lower = Lower(html_);
    EXPECT_EQ(lower.find("url("), std::string::npos);
    EXPECT_EQ(lower.find("@import"), std::string::npos);
    EXPECT_EQ(lower.find("http:"), std::string::npos);
    EXPECT_EQ(lower.find("https:"), std::string::npos);
}

TEST_F(HelpFile, KeyboardTopicListsEveryAcceleratorKey) {
    size_t from = anchors_["Keyboard"];
    std::string topic = html_.substr(from, html_.find("<hr>", from) - from);
    const char* const keys[] = {"F1", "Shift+F1", "F2", "F3", "F5", "F6", "F7", "F9", "F10"};
    for (const char* key : keys) {
        // The kbd tags are part of the search, so F1 is not found inside Shift+F1, and a key
        // combination has to stand in one kbd element.
        EXPECT_NE(topic.find("<kbd>" + std::string(key) + "</kbd>"), std::string::npos) << key;
    }
}

}  // namespace
