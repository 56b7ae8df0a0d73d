// SPDX-License-Identifier: GPL-3.0-or-later
// The mail parameter list and the message it describes.
#include "core/output/MailList.h"

#include <gtest/gtest.h>

using namespace ekx;

namespace {

// Checks how "name=value" lines are looked up one at a time by MailListValue and gathered into a
// message by MailMessageFromList. A missing name is no error in either: it gives an empty string
// or no attachment.
TEST(MailList, ValuesByNameFirstLineWinsAnyCase)
{
    const MailList list{"Subject=Premier", "subject=Second", "TO=ami@example.org", "body=a=b", "sans égal",
                        "attachment0="};
    EXPECT_EQ(MailListValue(list, "subject"), "Premier");
    EXPECT_EQ(MailListValue(list, "SUBJECT"), "Premier");
    EXPECT_EQ(MailListValue(list, "to"), "ami@example.org");
    EXPECT_EQ(MailListValue(list, "body"), "a=b") << "only the first '=' separates";
    EXPECT_EQ(MailListValue(list, "cc"), "");
    // A line with no '=' names nothing, even when the whole line is asked for.
    EXPECT_EQ(MailListValue(list, "sans égal"), "");
    EXPECT_EQ(MailListValue(list, "subjec"), "") << "whole names only";
}

TEST(MailList, AttachmentsRunFromZeroToTheFirstGap)
{
    // The number gives the order, not the place in the list: "Attachment1=/b" before
    // "ATTACHMENT0=/a" still gives /a, /b. An empty value counts as a gap, so "attachment1=" hides
    // attachment2, and of two lines with the same number the first is kept.
    const struct {
        MailList list;
        std::vector<std::string> attachments;
    } cases[] = {
        {{"attachment0=/w/ekranix.png"}, {"/w/ekranix.png"}},
        {{"attachment0=/a", "attachment2=/c"}, {"/a"}},
        {{"attachment1=/b"}, {}},
        {{"Attachment1=/b", "ATTACHMENT0=/a", "attachment2=/c"}, {"/a", "/b", "/c"}},
        {{"attachment0=/a", "attachment1=", "attachment2=/c"}, {"/a"}},
        {{"attachment0=/a", "attachment0=/other"}, {"/a"}},
        {{}, {}},
    };
    for (const auto& c : cases)
        EXPECT_EQ(MailMessageFromList(c.list).attachments, c.attachments);
}

TEST(MailList, MessageFields)
{
    const MailMessage m = MailMessageFromList({"to=x@y.fr", "subject=Écran", "body=Voici\nla capture"});
    EXPECT_EQ(m.to, "x@y.fr");
    EXPECT_EQ(m.subject, "Écran");
    EXPECT_EQ(m.body, "Voici\nla capture");
    EXPECT_TRUE(m.attachments.empty());
    const MailMessage empty = MailMessageFromList({"attachment0=/a"});
    EXPECT_TRUE(empty.to.empty() && empty.subject.empty() && empty.body.empty());
}

} // namespace
