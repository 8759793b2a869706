/*
 * Checks how the processor saves its parameters and what it does with blocks it is given to
 * restore. A block is a four-byte magic number, a four-byte text length, both little-endian, then
 * XML text and a zero byte. Helpers build such blocks by hand or damage saved ones, and
 * shouldAccept judges them without using the processor, so its verdict can be held against the
 * processor's behaviour. Targets are usually moved off their defaults first, since a restore that
 * did nothing would otherwise look like a success.
 */
#include "ProcessorTestHelpers.h"

#include <gtest/gtest.h>

#include <cstring>
#include <functional>

using namespace processortest;

namespace
{
/** A value for every parameter, none of them its default. */
const std::vector<std::pair<juce::String, float>>& changedValues()
{
    // A parameter added to the layout needs an entry here too: the tests would otherwise find it
    // at its default before and after a restore, and could not tell whether it was restored.
    static const std::vector<std::pair<juce::String, float>> values {
        { "gain", 4.5f },
        { "threshold", -7.2f },
        { "lookahead", 3.25f },
        { "clipsoft", 64.0f },
        { "knee", 1.75f },
        { "oversamp", 0.0f },
        { "autothresh", 1.0f },
        { "match", 1.0f },
        { "unmatch", 0.0f },
        { "compress", 0.0f },
        { "clipon", 0.0f },
        { "bypass", 1.0f }
    };
    return values;
}

void changeEveryParameter (TavimoLimiterAudioProcessor& processor)
{
    for (const auto& [id, value] : changedValues())
        setParameter (processor, id, value);
}

// The parameter reports its default in the normalised 0 to 1 range, so it is converted to the
// parameter's own range before comparing. The id must exist, as the pointer is used unchecked.
float defaultOf (TavimoLimiterAudioProcessor& processor, const juce::String& id)
{
    auto* parameter = processor.parameterState.getParameter (id);
    return parameter->convertFrom0to1 (parameter->getDefaultValue());
}

// Writes the layout by hand, with a magic number that a case can replace. writeInt is
// little-endian on every platform, and the stated length leaves out the closing zero byte. For
// <PARAMETERS/> the text is 13 bytes and the block 22.
juce::MemoryBlock blockWithXml (const juce::String& xml, juce::uint32 magic = 0x21324356)
{
    juce::MemoryOutputStream out;
    out.writeInt ((int) magic);
    out.writeInt ((int) xml.getNumBytesAsUTF8());
    out << xml;
    out.writeByte (0);
    return out.getMemoryBlock();
}

/** The acceptance rules for a state block, written out independently. */
bool shouldAccept (const void* data, size_t size)
{
    // Eight header bytes and at least one more. This also keeps the subtraction of 8 below from
    // wrapping around.
    if (size < 9)
        return false;

    const auto* bytes = static_cast<const unsigned char*> (data);
    const auto magic = (juce::uint32) bytes[0] | ((juce::uint32) bytes[1] << 8) | ((juce::uint32) bytes[2] << 16) | ((juce::uint32) bytes[3] << 24);
    // Read as a signed number, so a stated length of 0x80000000 is negative and refused instead of
    // counting as two billion.
    const auto length = (juce::int32) ((juce::uint32) bytes[4] | ((juce::uint32) bytes[5] << 8) | ((juce::uint32) bytes[6] << 16) | ((juce::uint32) bytes[7] << 24));

    if (magic != 0x21324356u || length <= 0)
        return false;

    // A length beyond the data is cut to what is there, not refused. For a 22-byte block stating
    // 100000 this gives 14: the 13 bytes of text and the zero byte, where the string ends.
    const auto textLength = std::min ((size_t) length, size - 8);
    const auto xml = juce::parseXML (juce::String::fromUTF8 (reinterpret_cast<const char*> (bytes + 8), (int) textLength));
    // Text that is not well-formed gives a null pointer, and the root's name is compared without
    // regard to case.
    return xml != nullptr && xml->getTagName().equalsIgnoreCase ("PARAMETERS");
}
} // namespace

TEST (State, ANewProcessorSavesTwelveParametersThatRestoreAsDefaults)
{
    TavimoLimiterAudioProcessor source;
    const auto block = saveState (source);

    const auto* bytes = static_cast<const unsigned char*> (block.getData());
    ASSERT_GT (block.getSize(), 9u);
    EXPECT_EQ (bytes[0], 0x56);
    EXPECT_EQ (bytes[1], 0x43);
    EXPECT_EQ (bytes[2], 0x32);
    EXPECT_EQ (bytes[3], 0x21);

    // Copied out with memcpy because the bytes are not a juce::uint32 object and a cast pointer
    // would break the aliasing rules.
    juce::uint32 length;
    std::memcpy (&length, bytes + 4, 4);
    // The nine bytes left out are the eight of the header and the closing zero.
    EXPECT_EQ (juce::ByteOrder::swapIfBigEndian (length), block.getSize() - 9);
    EXPECT_EQ (bytes[block.getSize() - 1], 0);

    const juce::String text (juce::CharPointer_UTF8 (reinterpret_cast<const char*> (bytes + 8)), (size_t) length);
    EXPECT_TRUE (text.startsWith ("<?xml version=\"1.0\" encoding=\"UTF-8\"?>"));
    EXPECT_FALSE (text.containsChar ('\n'));

    const auto xml = juce::parseXML (text);
    ASSERT_NE (xml, nullptr);
    EXPECT_EQ (xml->getTagName(), "PARAMETERS");

    juce::StringArray ids;

    for (auto* child : xml->getChildIterator())
    {
        EXPECT_EQ (child->getTagName(), "PARAM");
        EXPECT_TRUE (child->hasAttribute ("value"));
        ids.add (child->getStringAttribute ("id"));
    }

    // Both lists are sorted, so the order of the children does not matter, while a missing, extra
    // or repeated id still makes them differ.
    ids.sort (false);
    juce::StringArray expected;

    for (const auto& id : parameterIds())
        expected.add (id);

    expected.sort (false);
    EXPECT_EQ (ids, expected);

    TavimoLimiterAudioProcessor target;
    // Without this the target would already hold the defaults, and the checks below would pass
    // even if nothing were restored.
    changeEveryParameter (target);
    target.setStateInformation (block.getData(), (int) block.getSize());

    for (const auto& id : parameterIds())
        EXPECT_FLOAT_EQ (getParameter (target, id), defaultOf (target, id)) << id;
}

// Values are compared with a tolerance because they pass through the normalised range. The second
// save must still match byte for byte, so repeated saving and loading does not let values drift.
TEST (State, RoundTripRestoresEveryValueAndSavesTheSameBytes)
{
    TavimoLimiterAudioProcessor source;
    changeEveryParameter (source);
    const auto saved = saveState (source);

    TavimoLimiterAudioProcessor target;
    target.setStateInformation (saved.getData(), (int) saved.getSize());

    for (const auto& [id, value] : changedValues())
        EXPECT_NEAR (getParameter (target, id), value, 1.0e-4f) << id;

    EXPECT_EQ (saveState (target), saved);

    // The fields follow the restored values at once.
    EXPECT_NEAR (target.gainDb.load(), 4.5f, 1.0e-4f);
    EXPECT_NEAR (target.thresholdDb.load(), -7.2f, 1.0e-4f);
    EXPECT_EQ (target.bypassed.load(), 1);
    EXPECT_EQ (target.matchOn.load(), 1);
    EXPECT_EQ (target.limiter.compressorOn.load(), 0);
    // The restore changed look-ahead, oversampling and compressor, on which the latency depends,
    // so a latency report is left waiting.
    EXPECT_EQ (target.pendingLatency.load().pending, 1);
}

namespace
{
struct ChunkCase
{
    const char* name;
    // Called inside the test body, so the cases that start from a default state build their
    // processor when the test runs, not when the table is set up.
    std::function<juce::MemoryBlock()> make;
    bool accepted;
    std::vector<std::pair<const char*, float>> expectedAfter; // values checked after an accepted restore; others take defaults
};

void PrintTo (const ChunkCase& c, std::ostream* os)
{
    *os << c.name;
}

class StateChunks : public ::testing::TestWithParam<ChunkCase>
{
};

// Takes the block by value, so the caller's copy keeps its full length. The stated length in the
// header is not adjusted and may now exceed the data.
juce::MemoryBlock truncated (juce::MemoryBlock block, size_t size)
{
    block.setSize (size);
    return block;
}

// Overwrites bytes 4 to 7 only and leaves the text alone, so header and content can disagree. The
// block must hold at least eight bytes.
juce::MemoryBlock withStatedLength (juce::MemoryBlock block, juce::uint32 length)
{
    const auto little = juce::ByteOrder::swapIfBigEndian (length);
    std::memcpy (static_cast<char*> (block.getData()) + 4, &little, 4);
    return block;
}

juce::MemoryBlock defaultState()
{
    TavimoLimiterAudioProcessor processor;
    return saveState (processor);
}
} // namespace

TEST_P (StateChunks, AreAcceptedOrIgnoredAsAWhole)
{
    const auto& c = GetParam();
    const auto chunk = c.make();
    // Holds the table's verdict against the independent rules first, so a badly built chunk is
    // reported as such and not blamed on the processor.
    ASSERT_EQ (shouldAccept (chunk.getData(), chunk.getSize()), c.accepted) << "the case itself is wrong";

    TavimoLimiterAudioProcessor processor;
    changeEveryParameter (processor);
    // The saved bytes cover all parameters at once. The match gain is kept separately, since it
    // moves with gain and threshold changes and would reveal a restore that was applied and then
    // undone.
    const auto before = saveState (processor);
    const auto matchGainBefore = processor.matchGainDb.load();

    processor.setStateInformation (chunk.getData(), (int) chunk.getSize());

    if (! c.accepted)
    {
        EXPECT_EQ (saveState (processor), before);
        EXPECT_EQ (processor.matchGainDb.load(), matchGainBefore);
        EXPECT_NEAR (processor.gainDb.load(), 4.5f, 1.0e-4f);
        return;
    }

    for (const auto& id : parameterIds())
    {
        // A parameter the chunk does not name must fall back to its default, not keep the value it
        // had before the restore.
        auto expected = defaultOf (processor, id);

        for (const auto& [expectedId, value] : c.expectedAfter)
            if (id == expectedId)
                expected = value;

        EXPECT_NEAR (getParameter (processor, id), expected, 1.0e-4f) << id;
    }
}

// The cases sit on the edges of the acceptance rules. EightBytes is one short of the minimum.
// XmlCutShort keeps 52 bytes of text, 38 of them the XML declaration, so the root element is never
// closed. Once a chunk is accepted, a bad value spoils only its own parameter: nan gives the
// default, and a gain of 99 is limited to 18.
INSTANTIATE_TEST_SUITE_P (
    Cases,
    StateChunks,
    ::testing::Values (
        ChunkCase { "Empty", []
                    { return juce::MemoryBlock(); },
                    false,
                    {} },
        ChunkCase { "EightBytes", []
                    { return truncated (defaultState(), 8); },
                    false,
                    {} },
        ChunkCase { "OtherMagic", []
                    { return blockWithXml ("<PARAMETERS/>", 0x21324357); },
                    false,
                    {} },
        ChunkCase { "StatedLengthZero", []
                    { return withStatedLength (defaultState(), 0); },
                    false,
                    {} },
        ChunkCase { "StatedLengthNegative", []
                    { return withStatedLength (defaultState(), 0x80000000u); },
                    false,
                    {} },
        ChunkCase { "NotXml", []
                    { return blockWithXml ("PARAMETERS"); },
                    false,
                    {} },
        ChunkCase { "XmlCutShort", []
                    { return truncated (defaultState(), 60); },
                    false,
                    {} },
        ChunkCase { "OtherPlugInsRoot", []
                    { return blockWithXml ("<OTHERSTATE><PARAM id=\"gain\" value=\"3\"/></OTHERSTATE>"); },
                    false,
                    {} },
        ChunkCase { "RootWithoutChildrenResetsEverything", []
                    { return blockWithXml ("<PARAMETERS/>"); },
                    true,
                    {} },
        ChunkCase { "RootInOtherCase", []
                    { return blockWithXml ("<parameters><PARAM id=\"gain\" value=\"3\"/></parameters>"); },
                    true,
                    { { "gain", 3.0f } } },
        ChunkCase { "OnlyGain", []
                    { return blockWithXml ("<PARAMETERS><PARAM id=\"gain\" value=\"-2.5\"/></PARAMETERS>"); },
                    true,
                    { { "gain", -2.5f } } },
        ChunkCase { "UnknownIdHasNoEffect", []
                    { return blockWithXml ("<PARAMETERS><PARAM id=\"volume\" value=\"3\"/><PARAM id=\"knee\" value=\"2\"/></PARAMETERS>"); },
                    true,
                    { { "knee", 2.0f } } },
        ChunkCase { "StatedLengthBeyondTheData", []
                    { return withStatedLength (blockWithXml ("<PARAMETERS><PARAM id=\"gain\" value=\"1\"/></PARAMETERS>"), 100000); },
                    true,
                    { { "gain", 1.0f } } },
        ChunkCase { "ValueThatIsNoNumberTakesTheDefault", []
                    { return blockWithXml ("<PARAMETERS><PARAM id=\"gain\" value=\"nan\"/><PARAM id=\"knee\" value=\"2\"/></PARAMETERS>"); },
                    true,
                    { { "knee", 2.0f } } },
        ChunkCase { "ValueOutOfRangeIsLimited", []
                    { return blockWithXml ("<PARAMETERS><PARAM id=\"gain\" value=\"99\"/></PARAMETERS>"); },
                    true,
                    { { "gain", 18.0f } } }),
    [] (const auto& testInfo)
    { return std::string (testInfo.param.name); });

TEST (State, RestoringGainAndThresholdMovesTheMatchGainAsChangesWould)
{
    // Before any audio: gain +6 takes 8.01 dB, threshold -3 (from 0.0) another 1.06 dB.
    TavimoLimiterAudioProcessor processor;
    const auto chunk = blockWithXml ("<PARAMETERS><PARAM id=\"gain\" value=\"6\"/><PARAM id=\"threshold\" value=\"-3\"/></PARAMETERS>");
    processor.setStateInformation (chunk.getData(), (int) chunk.getSize());
    // Both steps lower the match gain, so they add up: -8.01 - 1.06 = -9.07. The tolerance covers
    // the rounding of the two figures.
    EXPECT_NEAR (processor.matchGainDb.load(), -9.07f, 0.01f);
}

// The parameter already holds -0.5, while the processor's own field starts at 0.0 and follows only
// when a change is reported. A field still at 0.0 therefore shows that restoring an equal value
// reported nothing.
TEST (State, RestoringAnUnchangedValueCausesNoChange)
{
    TavimoLimiterAudioProcessor processor;
    const auto chunk = blockWithXml ("<PARAMETERS><PARAM id=\"threshold\" value=\"-0.5\"/></PARAMETERS>");
    processor.setStateInformation (chunk.getData(), (int) chunk.getSize());

    EXPECT_EQ (processor.thresholdDb.load(), 0.0f) << "no call reached the processor";
    EXPECT_EQ (processor.matchGainDb.load(), 0.0f);
}

TEST (State, ThousandsOfDamagedChunksNeverCrashAndRejectedOnesChangeNothing)
{
    // The fixed seed makes a failing round repeatable from its number.
    juce::Random random (8392829);
    TavimoLimiterAudioProcessor processor;
    changeEveryParameter (processor);

    // The valid state differs from the processor's in its gain, so accepting it is a visible
    // change and not a rewrite of equal values.
    TavimoLimiterAudioProcessor other;
    changeEveryParameter (other);
    setParameter (other, "gain", -3.0f);
    const auto valid = saveState (other);

    int accepted = 0;

    // A thousand rounds of each kind of damage. The processor is not reset in between, so a chunk
    // may meet the state an earlier accepted one left.
    for (int round = 0; round < 3000; ++round)
    {
        juce::MemoryBlock chunk;

        switch (round % 3)
        {
            case 0: // random bytes, sometimes behind a valid header
            {
                chunk.setSize ((size_t) random.nextInt (300));
                for (size_t i = 0; i < chunk.getSize(); ++i)
                    chunk[i] = (char) random.nextInt (256);

                if (chunk.getSize() >= 8 && random.nextBool())
                {
                    // The byte swap gives little-endian bytes on any machine. The stated length is
                    // 0 to 399 against at most 299 bytes of data, so it can be zero, too short or
                    // too long.
                    const juce::uint32 header[2] = { juce::ByteOrder::swapIfBigEndian (0x21324356u), juce::ByteOrder::swapIfBigEndian ((juce::uint32) random.nextInt (400)) };
                    std::memcpy (chunk.getData(), header, 8);
                }
                break;
            }
            case 1: // a valid state cut anywhere
                // Removes at least one byte. Losing only the closing zero leaves the text whole,
                // so such a chunk is still acceptable.
                chunk = truncated (valid, (size_t) random.nextInt ((int) valid.getSize()));
                break;
            default: // a valid state with a few bytes changed
                chunk = valid;
                // Changes one to four bytes, counting from the draw down to 0; a position may be
                // hit twice or receive the value it already had.
                for (int k = random.nextInt (4); k >= 0; --k)
                    chunk[(size_t) random.nextInt ((int) chunk.getSize())] = (char) random.nextInt (256);
                break;
        }

        // Saved anew each round, because an accepted chunk moves the state that a later refused
        // one must leave alone.
        const auto before = saveState (processor);
        processor.setStateInformation (chunk.getData(), (int) chunk.getSize());

        if (shouldAccept (chunk.getData(), chunk.getSize()))
            ++accepted;
        else
            ASSERT_EQ (saveState (processor), before) << "round " << round;

        // Checked after accepted chunks as well: damaged digits may change a value but must not
        // bring in a NaN or infinity.
        for (const auto& id : parameterIds())
            ASSERT_TRUE (std::isfinite (getParameter (processor, id))) << "round " << round << " " << id;

        ASSERT_TRUE (std::isfinite (processor.matchGainDb.load())) << "round " << round;
    }

    // Guards the test itself: if nearly all chunks were refused, the restoring path would hardly
    // be exercised.
    EXPECT_GT (accepted, 100) << "the mutations should still produce readable states";
}
