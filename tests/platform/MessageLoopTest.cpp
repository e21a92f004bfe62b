/*
 * Checks that messages posted from another thread come back in posting order, that two signed
 * 16-bit halves survive packing into one LParam, and that dialog units turn into pixels with
 * rounding.
 */
#include "platform/MessageLoop.h"

#include <gtest/gtest.h>

#include <thread>

#include "platform/DialogBox.h"

namespace {

TEST(MessageLoopTest, MessagesPostedFromAnotherThreadArriveInOrder) {
    // Empties the queue first, so that a message left over from earlier is not taken for number 0.
    platform::Message drained;
    while (platform::PeekMessage(drained)) {
    }
    std::thread poster([] {
        for (int i = 0; i < 50; ++i) platform::PostMessage(nullptr, platform::WM_MUSIC_EVENT, i, -i);
    });
    poster.join();
    for (int i = 0; i < 50; ++i) {
        platform::Message message;
        ASSERT_TRUE(platform::PeekMessage(message)) << "message " << i;
        EXPECT_EQ(message.message, platform::WM_MUSIC_EVENT);
        EXPECT_EQ(message.wParam, static_cast<platform::WParam>(i));
        EXPECT_EQ(message.lParam, -i);
    }
    platform::Message none;
    EXPECT_FALSE(platform::PeekMessage(none));
}

TEST(MessageLoopTest, LParamPackingKeepsSignedHalves) {
    platform::LParam packed = platform::MakeLParam(-3, 1200);
    EXPECT_EQ(platform::LowWord(packed), -3);
    EXPECT_EQ(platform::HighWord(packed), 1200);
    EXPECT_EQ(platform::MakeLParam(0x1234, 0x5678), 0x56781234);
}

TEST(MessageLoopTest, DialogUnitsScaleLikeAnEightPointDialogFont) {
    // The video dialog: 262 x 121 units.
    EXPECT_EQ(platform::DialogUnitsToPixelsX(262), 393);
    // Down, 121 * 13 / 8 is 196.625 and rounds up to 197; across, 262 * 6 / 4 is exactly 393, so
    // only the vertical cases show the rounding.
    EXPECT_EQ(platform::DialogUnitsToPixelsY(121), 197);
    EXPECT_EQ(platform::DialogUnitsToPixelsX(50), 75);
    EXPECT_EQ(platform::DialogUnitsToPixelsY(14), 23);
    EXPECT_EQ(platform::DialogUnitsToPixelsX(0), 0);
}

}  // namespace
