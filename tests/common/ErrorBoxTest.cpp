/*
 * Checks how error text gets its closing full stop, and that an exception thrown inside Guarded
 * becomes one message box instead of reaching the caller.
 */
#include "common/ErrorBox.h"
#include "support/Modal.h"

#include <gtest/gtest.h>

#include <stdexcept>

namespace {

TEST(ErrorBox, FullStopIsAddedOnlyAfterCharactersThatSortAfterIt)
{
    // '/' (0x2F) and '5' (0x35) sort after '.' (0x2E) and gain a stop; ')' (0x29) and ',' (0x2C)
    // sort before it, so the text stays unchanged, as does empty text.
    const struct {
        const char* in;
        const char* out;
    } cases[] = {
        {"File not found", "File not found."},
        {"Done.", "Done."},
        {"Cannot open file \"x\". Gone)", "Cannot open file \"x\". Gone)"},
        {"Stop!", "Stop!"},
        {"ends in a comma,", "ends in a comma,"},
        {"ends in a slash/", "ends in a slash/."},
        {"I/O error 5", "I/O error 5."},
        {"", ""},
    };
    for (const auto& c : cases)
        EXPECT_EQ(WithFullStop(QString::fromLatin1(c.in)), QString::fromLatin1(c.out)) << c.in;
}

TEST(ErrorBox, HandlersThatThrowShowOneBoxAndGoOn)
{
    ModalAnswerer answer;
    bool after = false;
    Guarded(nullptr, [] { throw std::runtime_error("I/O error 5"); });
    after = true;
    // Must be ASSERT: with nothing recorded, seen()[0] below would index an empty list.
    ASSERT_EQ(answer.seen().size(), 1);
    EXPECT_EQ(answer.seen()[0].title, "Talvane");
    EXPECT_EQ(answer.seen()[0].text, "I/O error 5.");
    EXPECT_EQ(answer.seen()[0].icon, QMessageBox::Critical);
    EXPECT_EQ(answer.seen()[0].buttons, QStringList{"OK"});
    EXPECT_TRUE(after);
}

}  // namespace
