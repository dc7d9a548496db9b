/*
 * Feeds byte strings with made-up read times to a key decoder and compares the key events that
 * come out. The time is an argument, not a clock, so the tests choose it to the millisecond and
 * need no sleeping. Bytes go in through feed, advance ends a sequence that has waited too long,
 * and take hands out finished keys in order. Most byte patterns are rows of one table run through
 * a shared helper; the tests after it drive a decoder step by step where deadlines, arrival times,
 * interrupts or clearing matter.
 */
#include "platform/terminal/key_decoder.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace tav {
namespace {

// One read from the terminal: the bytes it returned and when. The time defaults to 0, so table
// rows in which timing plays no part give just the bytes.
struct Chunk {
    std::string bytes;
    double atMs = 0;
};

// A row of the table. The input is a list of reads because the same bytes can mean different keys
// when split: Escape and z 10 ms apart are Alt+z, 50 ms apart they are two keys.
struct Case {
    const char* what;
    std::vector<Chunk> input;
    std::vector<KeyEvent> keys;  // after the last pending sequence has had its time
};

// Takes an int so that rows can write 'a', 13 or 0x84 alike; the cast keeps the low eight bits,
// the range a key code has here.
KeyEvent ch(int code) { return KeyEvent::character(static_cast<uint8_t>(code)); }
KeyEvent ext(int scan) { return KeyEvent::extended(static_cast<uint8_t>(scan)); }

// Runs one row on a fresh decoder, so no pending bytes or line-end state pass from row to row. The
// order counts: advance must come after the last feed and before the keys are drained, or an
// Escape still waiting for a successor would be missing from the result.
std::vector<KeyEvent> decode(const std::vector<Chunk>& input, double settleAtMs) {
    KeyDecoder decoder;
    for (const auto& chunk : input) decoder.feed(chunk.bytes, chunk.atMs);
    decoder.advance(settleAtMs);
    std::vector<KeyEvent> keys;
    while (decoder.keyWaiting()) keys.push_back(decoder.take());
    return keys;
}

// Turns keys into text so that a failed comparison shows them readably: Ctrl+Left, ext(115),
// becomes "E115 ", and Enter becomes "C13 ". The letter keeps apart keys that share a number, such
// as character 72 (H) and extended 72 (Up). An empty list gives an empty string.
std::string describe(const std::vector<KeyEvent>& keys) {
    std::string out;
    for (auto k : keys) {
        out += k.kind == KeyEvent::Kind::extended ? "E" : k.kind == KeyEvent::Kind::character ? "C" : "N";
        out += std::to_string(k.code) + " ";
    }
    return out;
}

// clang-format off
const std::vector<Case> cases = {
    // Ordinary keys; a scanner's burst of characters ended by Enter.
    {"letter", {{"a"}}, {ch('a')}},
    {"scanner burst", {{"A1\r"}}, {ch('A'), ch('1'), ch(13)}},
    // Line ends: CR, LF and the two-byte forms are one Enter each, also when
    // the second byte comes in a read of its own; not after a pause.
    {"CR", {{"\r"}}, {ch(13)}},
    {"LF", {{"\n"}}, {ch(13)}},
    {"CR LF", {{"\r\n"}}, {ch(13)}},
    {"LF CR", {{"\n\r"}}, {ch(13)}},
    {"CR, LF in the next read", {{"\r", 0}, {"\n", 8}}, {ch(13)}},
    {"LF, CR in the next read", {{"\n", 0}, {"\r", 8}}, {ch(13)}},
    // Next to each other in the stream, CR and LF are one Enter however late
    // the second is read (a busy program reads it seconds later).
    {"CR, LF read after a pause", {{"\r", 0}, {"\n", 200}}, {ch(13)}},
    {"LF, CR read after a pause", {{"\n", 0}, {"\r", 200}}, {ch(13)}},
    {"CR, LF read seconds apart", {{"1\r", 0}, {"\n", 5000}}, {ch('1'), ch(13)}},
    {"CR, a key, then LF after a pause", {{"\r", 0}, {"a", 100}, {"\n", 200}}, {ch(13), ch('a'), ch(13)}},
    {"CR, Escape, LF", {{"\r\x1b", 0}, {"\n", 100}}, {ch(13), ch(27), ch(13)}},
    {"two CRs read apart", {{"\r", 0}, {"\r", 300}}, {ch(13), ch(13)}},
    {"CR LF, then LF later", {{"\r\n", 0}, {"\n", 300}}, {ch(13), ch(13)}},
    {"scanner burst ended by CR LF", {{"A1\r\nB2\r\n"}}, {ch('A'), ch('1'), ch(13), ch('B'), ch('2'), ch(13)}},
    {"two CRs are two Enters", {{"\r\r"}}, {ch(13), ch(13)}},
    {"two LFs are two Enters", {{"\n\n"}}, {ch(13), ch(13)}},
    {"CR LF CR LF is two Enters", {{"\r\n\r\n"}}, {ch(13), ch(13)}},
    {"a key between CR and LF", {{"\ra\n"}}, {ch(13), ch('a'), ch(13)}},
    {"Backspace 127", {{"\x7f"}}, {ch(8)}},
    {"Ctrl+H", {{"\x08"}}, {ch(8)}},
    {"Tab", {{"\t"}}, {ch(9)}},
    {"Space", {{" "}}, {ch(32)}},
    {"Ctrl+A", {{"\x01"}}, {ch(1)}},
    {"Ctrl+Space has no character", {{std::string(1, '\0')}}, {}},
    // Cursor keys in both cursor-key modes.
    {"Up, keypad transmit", {{"\x1bOA"}}, {ext(72)}},
    {"Down, keypad transmit", {{"\x1bOB"}}, {ext(80)}},
    {"Right, keypad transmit", {{"\x1bOC"}}, {ext(77)}},
    {"Left, keypad transmit", {{"\x1bOD"}}, {ext(75)}},
    {"Up", {{"\x1b[A"}}, {ext(72)}},
    {"Down", {{"\x1b[B"}}, {ext(80)}},
    {"Right", {{"\x1b[C"}}, {ext(77)}},
    {"Left", {{"\x1b[D"}}, {ext(75)}},
    // Home and End as tmux, xterm and rxvt send them.
    {"Home, tmux", {{"\x1b[1~"}}, {ext(71)}},
    {"End, tmux", {{"\x1b[4~"}}, {ext(79)}},
    {"Home, xterm", {{"\x1bOH"}}, {ext(71)}},
    {"End, xterm", {{"\x1bOF"}}, {ext(79)}},
    {"Home, xterm normal mode", {{"\x1b[H"}}, {ext(71)}},
    {"End, xterm normal mode", {{"\x1b[F"}}, {ext(79)}},
    {"Home, rxvt", {{"\x1b[7~"}}, {ext(71)}},
    {"End, rxvt", {{"\x1b[8~"}}, {ext(79)}},
    {"Ins", {{"\x1b[2~"}}, {ext(82)}},
    {"Del", {{"\x1b[3~"}}, {ext(83)}},
    {"PgUp", {{"\x1b[5~"}}, {ext(73)}},
    {"PgDn", {{"\x1b[6~"}}, {ext(81)}},
    // Function keys.
    {"F1..F4", {{"\x1bOP\x1bOQ\x1bOR\x1bOS"}}, {ext(59), ext(60), ext(61), ext(62)}},
    {"F5..F10", {{"\x1b[15~\x1b[17~\x1b[18~\x1b[19~\x1b[20~\x1b[21~"}}, {ext(63), ext(64), ext(65), ext(66), ext(67), ext(68)}},
    {"F11, F12", {{"\x1b[23~\x1b[24~"}}, {ext(133), ext(134)}},
    {"F1..F4, rxvt", {{"\x1b[11~\x1b[14~"}}, {ext(59), ext(62)}},
    {"F1, F5, Linux console", {{"\x1b[[A\x1b[[E"}}, {ext(59), ext(63)}},
    // Modifiers.
    {"Shift+Up is Up", {{"\x1b[1;2A"}}, {ext(72)}},
    {"Ctrl+Left", {{"\x1b[1;5D"}}, {ext(115)}},
    {"Alt+Up", {{"\x1b[1;3A"}}, {ext(152)}},
    {"Ctrl+Home", {{"\x1b[1;5H"}}, {ext(119)}},
    {"Shift+F1", {{"\x1b[1;2P"}}, {ext(84)}},
    {"Ctrl+F5", {{"\x1b[15;5~"}}, {ext(98)}},
    {"Alt+F10", {{"\x1b[21;3~"}}, {ext(113)}},
    {"Shift+F1, old xterm", {{"\x1bO2P"}}, {ext(84)}},
    {"Shift+Del, rxvt", {{"\x1b[3$"}}, {ext(83)}},
    {"Ctrl+Shift+Up has no code", {{"\x1b[1;6A"}}, {}},
    {"Shift+Tab", {{"\x1b[Z"}}, {ext(15)}},
    // Alt.
    {"Alt+d", {{"\x1b" "d"}}, {ext(32)}},
    {"Alt+D", {{"\x1b" "D"}}, {ext(32)}},
    {"Alt+x", {{"\x1bx"}}, {ext(45)}},
    {"Alt+1", {{"\x1b" "1"}}, {ext(120)}},
    {"Alt+punctuation has no code", {{"\x1b;"}}, {}},
    {"meta bit d, alone", {{"\xe4"}}, {ext(32)}},
    {"meta bit d, then x", {{"\xe4x"}}, {ext(32), ch('x')}},
    {"Alt+O typed on its own", {{"\x1bO"}}, {ext(24)}},
    {"Alt+[ has no code", {{"\x1b["}}, {}},
    // Escape.
    {"lone Escape", {{"\x1b"}}, {ch(27)}},
    {"two Escapes at once", {{"\x1b\x1b"}}, {ch(27), ch(27)}},
    {"Escape, then Enter at once", {{"\x1b\r"}}, {ch(27), ch(13)}},
    {"Escape, z 50 ms later: two keys", {{"\x1b", 0}, {"z", 50}}, {ch(27), ch('z')}},
    {"Escape, z 10 ms later: Alt+z", {{"\x1b", 0}, {"z", 10}}, {ext(44)}},
    {"arrow split across reads", {{"\x1b", 0}, {"[", 3}, {"A", 6}}, {ext(72)}},
    {"Escape, then an arrow", {{"\x1b", 0}, {"\x1b[A", 40}}, {ch(27), ext(72)}},
    // Typed characters of the code page; others dropped.
    {"a umlaut", {{"\xc3\xa4"}}, {ch(0x84)}},
    {"e acute, split across reads", {{"\xc3", 0}, {"\xa9", 1}}, {ch(0x82)}},
    {"pound sign", {{"\xc2\xa3"}}, {ch(0x9C)}},
    {"sharp s", {{"\xc3\x9f"}}, {ch(0xE1)}},
    {"euro sign dropped", {{"\xe2\x82\xac" "a"}}, {ch('a')}},
    {"typed left arrow glyph is no Escape", {{"\xe2\x86\x90"}}, {}},
    {"emoji dropped", {{"\xf0\x9f\x98\x80" "b"}}, {ch('b')}},
    {"overlong encoding dropped", {{"\xe0\x80\xaf" "c"}}, {ch('c')}},
    {"unfinished character dropped", {{"\xe2\x82"}}, {}},
    {"stray continuation byte", {{"\x80" "d"}}, {ch('d')}},
    // Sequences the program has no use for.
    {"device attributes report", {{"\x1b[?1;2cx"}}, {ch('x')}},
    {"cursor position report", {{"\x1b[24;80Rx"}}, {ch('x')}},
    {"focus in", {{"\x1b[Ix"}}, {ch('x')}},
    {"bracketed paste marker", {{"\x1b[200~x"}}, {ch('x')}},
    {"unknown key number", {{"\x1b[99~x"}}, {ch('x')}},
    {"overlong sequence dropped as a whole", {{"\x1b[" + std::string(40, '1') + "~x"}}, {ch('x')}},
    {"overlong sequence never finished, a key after its time", {{"\x1b[" + std::string(40, '1'), 0}, {"x", 50}}, {ch('x')}},
    {"sequence broken off by a control", {{"\x1b[1\r"}}, {ch(13)}},
    // The keypad in application mode.
    {"keypad Enter", {{"\x1bOM"}}, {ch(13)}},
    {"keypad digits", {{"\x1bOp\x1bOy"}}, {ch('0'), ch('9')}},
};
// clang-format on

TEST(KeyDecoder, Table) {
    for (const auto& c : cases) {
        // Counts the timeout from the last read, not from 0, since that read may have begun the
        // pending sequence. For a row whose last read is at 50, the decoder is advanced to 50 plus
        // the timeout, exactly when an Escape read at 50 falls due.
        const double settle = c.input.back().atMs + KeyDecoder::escapeTimeoutMs;
        // The row's own description goes into the failure message, as all rows share this one
        // line.
        EXPECT_EQ(describe(decode(c.input, settle)), describe(c.keys)) << c.what;
    }
}

// Asks the pairing rule directly, without a byte stream. Two different line-end bytes in a row
// join into one Enter, in either order; two equal ones are two Enters, and a byte that is no line
// end joins with nothing on either side.
TEST(KeyDecoder, LineEndPairingRule) {
    struct Pairing {
        uint8_t previous, byte;
        bool oneEnter;
    };
    // previous is the line-end byte that began the last Enter (0: none, or another byte came since)
    const Pairing table[] = {
        {'\r', '\n', true}, {'\n', '\r', true}, {'\r', '\r', false}, {'\n', '\n', false},
        {0, '\n', false},   {0, '\r', false},   {'a', '\n', false},  {'\r', 'a', false},
    };
    // The bytes are printed as ints because a uint8_t would go to the stream as a raw character,
    // here a carriage return or line feed.
    for (const Pairing& p : table)
        EXPECT_EQ(KeyDecoder::pairsAsOneLineEnd(p.previous, p.byte), p.oneEnter)
            << int(p.previous) << " " << int(p.byte);
}

// Checks that a key reports the time of the read that brought its bytes, not the time at which it
// was decided. The two differ for a lone Escape, which becomes a key after its timeout or when
// later bytes arrive.
TEST(KeyDecoder, KeysCarryTheTimeTheyWereRead) {
    KeyDecoder decoder;
    decoder.feed("ab", 10);
    // One read with a complete Up and the start of something else: Up is finished at once, while
    // the trailing Escape stays pending with 40 as its time.
    decoder.feed("\x1b[A\x1b", 40);
    decoder.feed("c\r", 90);  // the Escape's time was up: it is a key of its own, read at 40
    decoder.feed("\x1b", 200);
    // Ends the last Escape 5 ms after its deadline; its expected time is still 200, the time of
    // its read.
    decoder.advance(200 + KeyDecoder::escapeTimeoutMs + 5);
    const std::vector<std::pair<KeyEvent, double>> expected = {
        {ch('a'), 10}, {ch('b'), 10}, {ext(scan::up), 40}, {ch(27), 40}, {ch('c'), 90}, {ch(13), 90}, {ch(27), 200}};
    for (const auto& [key, at] : expected) {
        // take must come first: takenArrivalMs speaks of the key taken last, so asking before the
        // take would give the time of the key before.
        EXPECT_EQ(decoder.take(), key);
        EXPECT_DOUBLE_EQ(decoder.takenArrivalMs(), at);
    }
    EXPECT_FALSE(decoder.keyWaiting());
}

// Follows a single Escape through its wait. Until the deadline it is no key, because the next byte
// could still make it an arrow or an Alt key.
TEST(KeyDecoder, LoneEscapeComesWhenItsTimeIsUp) {
    KeyDecoder decoder;
    decoder.feed("\x1b", 100);
    EXPECT_FALSE(decoder.keyWaiting());
    ASSERT_TRUE(decoder.deadlineMs().has_value());
    // The deadline is the read time plus the timeout, so a caller can tell how long it may sleep
    // before it has to call advance.
    EXPECT_DOUBLE_EQ(*decoder.deadlineMs(), 100 + KeyDecoder::escapeTimeoutMs);
    // The limit is inclusive: 1 ms before the deadline nothing comes out, and at the deadline
    // itself the Escape does.
    decoder.advance(*decoder.deadlineMs() - 1);
    EXPECT_FALSE(decoder.keyWaiting());
    decoder.advance(*decoder.deadlineMs());
    EXPECT_EQ(decoder.take(), KeyEvent::character(27));
    EXPECT_FALSE(decoder.deadlineMs().has_value());
    // Taking from an empty queue is allowed and gives the none event.
    EXPECT_TRUE(decoder.take().isNone());
}

// Up and Alt+d are both complete with their last byte, so there is no deadline and the keys can be
// taken without any advance.
TEST(KeyDecoder, CompleteKeysNeedNoWait) {
    KeyDecoder decoder;
    // The literal is split before the d because a hex escape takes in as many hex digits as follow
    // it: "\x1bd" would be one escape with the value 0x1bd, not Escape and d.
    decoder.feed(
        "\x1b[A\x1b"
        "d",
        0);
    EXPECT_FALSE(decoder.deadlineMs().has_value());
    EXPECT_EQ(decoder.take(), KeyEvent::extended(scan::up));
    EXPECT_EQ(decoder.take(), KeyEvent::extended(scan::altD));
}

// Byte 3 sets the interrupt flag and puts nothing in the queue; the a typed before it is still
// delivered.
TEST(KeyDecoder, CtrlCIsAnInterruptAndNoKey) {
    KeyDecoder decoder;
    decoder.feed("a\x03", 0);
    EXPECT_TRUE(decoder.interruptRequested());
    EXPECT_EQ(decoder.take(), KeyEvent::character('a'));
    EXPECT_FALSE(decoder.keyWaiting());
}

// Clears in the middle of a sequence. If the pending Escape and [ survived, the A fed next would
// complete Up and no character A would come out. The queued a and b must go as well, since the
// first take expects A.
TEST(KeyDecoder, ClearForgetsKeysAndPendingSequences) {
    KeyDecoder decoder;
    decoder.feed("ab\x1b[", 0);
    decoder.clear();
    decoder.feed("A", 1);
    EXPECT_EQ(decoder.take(), KeyEvent::character('A'));
    EXPECT_FALSE(decoder.keyWaiting());
}

// Tries all 65,536 two-byte strings, so broken escape sequences, half UTF-8 characters and control
// bytes are all among them. What the two bytes themselves give is left open; the test asks that
// they do not swallow or hold back a later key.
TEST(KeyDecoder, ArbitraryBytesNeverLeaveItStuck) {
    // Every two-byte string, then a plain letter: the letter always comes out last.
    for (int a = 0; a < 256; ++a) {
        for (int b = 0; b < 256; ++b) {
            KeyDecoder decoder;
            const char bytes[] = {static_cast<char>(a), static_cast<char>(b)};
            // The length is given because the array has no terminator and either byte may be zero,
            // which would otherwise end the string early.
            decoder.feed(std::string_view(bytes, 2), 0);
            // The q comes 100 ms later, past the wait for an unfinished sequence. Fed at once it
            // could rightly become part of it, as the d after an Escape becomes Alt+d.
            decoder.feed("q", 100);
            decoder.advance(200);
            KeyEvent last;
            while (decoder.keyWaiting()) last = decoder.take();
            // ASSERT leaves the test at the first bad pair and prints its two byte values; EXPECT
            // could report thousands.
            ASSERT_EQ(last, KeyEvent::character('q')) << a << " " << b;
        }
    }
}

}  // namespace
}  // namespace tav
