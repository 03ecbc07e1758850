#include <gtest/gtest.h>

#include "platform/prompts/prompts.h"

TEST(ScriptedPrompts, RecordsAndAnswersFromQueueAndFlagsUnexpected) {
    qv::ScriptedPrompts p;
    qv::setPrompts(&p);
    p.answer(qv::Answer::Yes);
    qv::prompts().message("hello");
    EXPECT_EQ(qv::prompts().confirm("sure?"), qv::Answer::Yes);
    EXPECT_EQ(qv::prompts().confirm("again?"), qv::Answer::No);
    EXPECT_EQ(p.all, QStringList({"hello", "sure?", "again?"}));
    EXPECT_EQ(p.unexpected, QStringList({"again?"}));
    qv::setPrompts(nullptr);
}
