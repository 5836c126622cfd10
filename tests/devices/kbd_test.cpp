/*
 * Raw scan code bytes go in at the simulated keyboard port, and the tests check the two things the
 * handler makes of them: the state of each key and the queue of presses. Presses change both,
 * while releases change only the state. The handler, the key states and the queue are global, so
 * each test must install, empty and remove them in order or it would disturb the next.
 */
#include "devices/kbd.h"

#include "platform/host/host.h"
#include "platform/pc/pc.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

class KbdTest : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_EQ(kbd_install(), 1);
        kbd_clear_buffer();
    }
    void TearDown() override {
        // A release is the press code with bit 7 set, so key 30 goes out as 0x9E. This comes
        // before kbd_remove, which waits while a key is held.
        for (int k = 0; k < 256; ++k)
            if (kbd_is_down(k)) pc_keyboard_byte(static_cast<uint8_t>(k | 0x80));  // release stragglers
        kbd_remove();
        kbd_clear_buffer();
    }
    static void feed(std::vector<uint8_t> bytes) {
        for (uint8_t b : bytes) pc_keyboard_byte(b);
    }
    // Popping empties the queue, so a second call returns nothing until more keys are pressed.
    static std::vector<std::string> drain() {
        std::vector<std::string> names;
        while (const KeyName* k = kbd_buffer_pop()) names.push_back(k->name);
        return names;
    }
};

TEST_F(KbdTest, ByteSequences) {
    struct Case {
        const char* what;
        std::vector<uint8_t> bytes;
        std::vector<int> down;
        std::vector<int> up;
        std::vector<std::string> queued;
    };
    // A plain code is its own key number: 0x1E is key 30. After 0xE0 the same code means another
    // key, so 0x48 gives 96 and leaves 72 up. 0xE1 is 97 with bit 7 set, hence a release. Key 112
    // has no table row, so it goes down without a name to queue.
    const std::vector<Case> cases = {
        {"plain letter", {0x1E}, {30}, {}, {"a"}},
        {"shifted letter", {0x2A, 0x1E}, {42, 30}, {}, {"LEFT SHIFT", "A"}},
        {"shift released between repeats", {0x36, 0x1E, 0xB6, 0x1E}, {30}, {54}, {"RIGHT SHIFT", "A", "a"}},
        {"grey Up", {0xE0, 0x48}, {96}, {72}, {"UP"}},
        {"grey Up released", {0xE0, 0x48, 0xE0, 0xC8}, {}, {96}, {"UP"}},
        {"print screen's shift code", {0xE0, 0x2A, 0xE0, 0x37}, {91, 93}, {42}, {"PRINT SCREEN", "PRINT SCREEN"}},
        {"keypad enter", {0xE0, 0x1C}, {89}, {28}, {"\x0A"}},
        {"pause byte reads as a release", {0xE1}, {}, {97}, {}},
        {"code beyond the tables", {0x70}, {112}, {}, {}},
        {"a release queues nothing", {0x9E}, {}, {30}, {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // Held keys, shift above all, would carry over into the next row, so each row starts from
        // a fresh install.
        TearDown();
        SetUp();
        feed(c.bytes);
        for (int k : c.down) EXPECT_EQ(kbd_is_down(k), 1) << k;
        for (int k : c.up) EXPECT_EQ(kbd_is_down(k), 0) << k;
        EXPECT_EQ(drain(), c.queued);
    }
}

TEST_F(KbdTest, BufferHoldsTenPresses) {
    // The codes run from 0x10 to 0x1A. A full queue keeps the oldest ten and drops the newest, so
    // "q" is still in front.
    for (int i = 0; i < 11; ++i) feed({static_cast<uint8_t>(0x10 + i)});
    EXPECT_EQ(kbd_is_down(0x10 + 10), 1);  // the eleventh key is down but not queued
    EXPECT_TRUE(kbd_buffer_has(0x10));
    EXPECT_FALSE(kbd_buffer_has(0x1A));
    auto names = drain();
    ASSERT_EQ(names.size(), 10u);
    EXPECT_EQ(names.front(), "q");
    EXPECT_EQ(kbd_buffer_pop(), nullptr);
}

TEST_F(KbdTest, InterruptsWaitWhileMasked) {
    pc_disable_interrupts();
    // The byte is held back, not lost: it takes effect as soon as interrupts are enabled again.
    feed({0x1E});
    EXPECT_EQ(kbd_is_down(30), 0);
    pc_enable_interrupts();
    EXPECT_EQ(kbd_is_down(30), 1);
}

TEST_F(KbdTest, HostKeysArriveAsScanCodes) {
    host_feed_key(host_key_by_name("Left"), true);
    EXPECT_EQ(kbd_is_down(98), 1);
    host_feed_key(host_key_by_name("Left"), false);
    EXPECT_EQ(kbd_is_down(98), 0);
    EXPECT_EQ(drain(), (std::vector<std::string>{"LEFT"}));
}

TEST(Kbd, InstallRemoveAndLookups) {
    ASSERT_EQ(kbd_install(), 1);
    EXPECT_EQ(kbd_install(), 0);
    EXPECT_EQ(kbd_is_down(-1), 0);
    EXPECT_EQ(kbd_is_down(300), 0);
    EXPECT_EQ(kbd_remove(), 1);
    EXPECT_EQ(kbd_remove(), 0);
    // The lookup returns the address of a table row, and the row number is the scan code.
    EXPECT_EQ(kbd_key_for_char('a'), &kbd_plain_table[30]);
    EXPECT_EQ(kbd_key_for_char('A'), &kbd_shifted_table[30]);
    EXPECT_EQ(kbd_key_for_char('-'), &kbd_plain_table[12]);
    EXPECT_TRUE(kbd_is_shifted_row(kbd_key_for_char('A')));
    EXPECT_EQ(kbd_key_for_char('\x01'), nullptr);
    // A row added or left out in the middle would shift all those after it and fail here.
    for (int i = 0; i < KBD_TABLE_ROWS; ++i) {
        EXPECT_EQ(kbd_plain_table[i].index, i);
        EXPECT_EQ(kbd_shifted_table[i].index, i);
    }
}

TEST(Kbd, RemoveWaitsForQuietButNotForEver) {
    ASSERT_EQ(kbd_install(), 1);
    pc_keyboard_byte(0x1E);  // a key held and never released
    const uint64_t start = host_time_us();
    EXPECT_EQ(kbd_remove(), 1);
    // The wait for the held key is cut off after 5,000,000 microseconds, and the removal still
    // succeeds.
    EXPECT_GE(host_time_us() - start, 5000000u);  // it waited its bounded time
    pc_keyboard_byte(0x9E);
}

}  // namespace
