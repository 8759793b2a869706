// What a host sees of the built bundle: loaded through JUCE's VST3 hosting, as a DAW would.

#include "BuiltPluginPath.h"
#include "HostedTestOptions.h"

#include <juce_audio_processors/juce_audio_processors.h>
#include <juce_dsp/juce_dsp.h>
#include <pluginterfaces/base/ibstream.h>
#include <pluginterfaces/base/ipluginbase.h>
#include <pluginterfaces/vst/vsttypes.h>
#if JUCE_MAJOR_VERSION >= 8
    #include <pluginterfaces/base/iplugincompatibility.h>
#endif

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <functional>
#include <limits>
#include <memory>
#include <string>
#include <tuple>

namespace
{
// Scans the bundle and returns a copy of the first type found, because the array deletes its
// descriptions on return. If the scan finds nothing, the result is an empty description, so the
// checks on its fields or the loading that follows fail with a message instead of reading past the
// array.
juce::PluginDescription findDescription()
{
    juce::VST3PluginFormat format;
    juce::OwnedArray<juce::PluginDescription> types;
    format.findAllTypesForFile (types, builtPluginPath);
    return types.isEmpty() ? juce::PluginDescription() : *types[0];
}

// Uses EXPECT because ASSERT macros need a function that returns void. A failed load is therefore
// reported here with JUCE's error text, but null still comes back and the caller has to stop on
// it.
std::unique_ptr<juce::AudioPluginInstance> loadPlugin (double sampleRate = 48000.0, int blockSize = 512)
{
    juce::VST3PluginFormat format;
    juce::String error;
    auto instance = format.createInstanceFromDescription (findDescription(), sampleRate, blockSize, error);
    EXPECT_NE (instance, nullptr) << error;
    return instance;
}

/** JUCE's VST3 client names each parameter by the hash of its string ID. */
juce::String hostParameterId (const juce::String& id)
{
    // Clearing the top bit keeps the number in 0 to 0x7fffffff, the range VST3 leaves to plug-ins.
    // The result is the decimal text of that number, which is the form the hosted parameter's ID
    // has.
    return juce::String ((juce::uint32) id.hashCode() & 0x7fffffffu);
}

// Returns null when no parameter matches. The pointer belongs to the instance and must not be used
// after it. The cast passes over parameters that carry no ID.
juce::AudioProcessorParameter* findParameter (juce::AudioPluginInstance& instance, const juce::String& id)
{
    for (auto* parameter : instance.getParameters())
        if (auto* hosted = dynamic_cast<juce::HostedAudioProcessorParameter*> (parameter))
            if (hosted->getParameterID() == hostParameterId (id))
                return parameter;

    return nullptr;
}

// The text is converted to the normalised 0 to 1 value by the parameter itself, so callers write
// "-7.2" for a level or "1" for a switch. The ASSERT leaves only this function: the calling test
// is marked as failed but carries on.
void setParameter (juce::AudioPluginInstance& instance, const juce::String& id, const juce::String& valueText)
{
    auto* parameter = findParameter (instance, id);
    ASSERT_NE (parameter, nullptr) << id;
    parameter->setValueNotifyingHost (parameter->getValueForText (valueText));
}

/** Lets the plug-in's asynchronous notifications (latency changes) reach the host. */
void pumpMessages (int milliseconds)
{
    // The tests run on the message thread, so nothing is dispatched while they work; queued
    // messages are handled only during this call.
    juce::MessageManager::getInstance()->runDispatchLoopUntil (milliseconds);
}

// Polls in steps of 20 ms for up to 3 s, and returns at once if the latency already matches. It
// gives back the last reading and not a success flag, so that the caller's comparison prints the
// actual latency when the wait runs out.
int waitForLatency (juce::AudioPluginInstance& instance, int expected)
{
    for (int waited = 0; waited < 3000 && instance.getLatencySamples() != expected; waited += 20)
        pumpMessages (20);

    return instance.getLatencySamples();
}

// Processes the signal in place, as a host would, block after block. Each block refers to the
// signal's own memory, so the output replaces the input without a copy. The last block may be
// shorter: 48000 samples in blocks of 512 make 93 full blocks and one of 384.
void process (juce::AudioPluginInstance& instance, juce::AudioBuffer<float>& signal, int blockSize)
{
    juce::MidiBuffer midi;

    for (int start = 0; start < signal.getNumSamples(); start += blockSize)
    {
        const auto length = std::min (blockSize, signal.getNumSamples() - start);
        juce::AudioBuffer<float> block (signal.getArrayOfWritePointers(), signal.getNumChannels(), start, length);
        instance.processBlock (block, midi);
    }
}

// The latency the plug-in should report, worked out without asking it. The oversampler's part is
// rounded, the lookahead's part truncated: 10 ms at 48 kHz gives 480 samples, to which the
// oversampler's delay is added when oversampling is on.
int referenceLatency (double sampleRate, float lookaheadMs, int blockSize, bool oversampling = true)
{
    // An oversampler of the plug-in's design, built here on its own.
    juce::dsp::Oversampling<float> oversampler (2);
    // One stage doubles the rate. The filter type, transition widths and stopband levels determine
    // the filter length and with it the delay, so they must follow the plug-in's design or the
    // expected latency is wrong.
    oversampler.addOversamplingStage (juce::dsp::Oversampling<float>::filterHalfBandFIREquiripple, 0.05f, -90.0f, 0.06f, -75.0f);
    oversampler.initProcessing ((size_t) blockSize);

    const auto oversamplerPart = oversampling ? (int) std::lround (oversampler.getLatencyInSamples()) : 0;
    return oversamplerPart + (int) (((float) sampleRate * 0.001f) * lookaheadMs);
}

/** An impulse (1 on channel 0, -0.5 on channel 1) must come out once, unchanged, after the latency. */
void expectImpulseAfter (const juce::AudioBuffer<float>& signal, int latency)
{
    // The comparison is exact and covers the zeros too, so a leaked wet signal or a second copy of
    // the impulse fails. The signal must be longer than the latency; otherwise no index equals it,
    // and plain silence would pass.
    for (int c = 0; c < 2; ++c)
        for (int i = 0; i < signal.getNumSamples(); ++i)
            ASSERT_EQ (signal.getSample (c, i), i == latency ? (c == 0 ? 1.0f : -0.5f) : 0.0f) << "channel " << c << " sample " << i;
}
} // namespace

// Compares the fields a host shows in its plug-in list. They are literals on purpose of the check:
// a changed name, version or category must be changed here as well.
TEST (HostedPlugin, DescribesItselfWithItsIdentity)
{
    const auto description = findDescription();

    EXPECT_EQ (description.name, "Tavimo Limiter");
    EXPECT_EQ (description.manufacturerName, "Tavimo Vazoradid");
    EXPECT_EQ (description.version, "1.0.1");
    EXPECT_EQ (description.pluginFormatName, "VST3");
    EXPECT_EQ (description.category, "Fx|Dynamics|Mastering");
    EXPECT_FALSE (description.isInstrument);

#if JUCE_MAJOR_VERSION >= 8
    // JUCE 8 describes a bundle from its moduleinfo.json without loading it, and that file
    // holds no buses.
    const auto describedChannels = 0;
#else
    // Here the description does carry the channel counts of the main buses.
    const auto describedChannels = 2;
#endif
    EXPECT_EQ (description.numInputChannels, describedChannels);
    EXPECT_EQ (description.numOutputChannels, describedChannels);

    // The description may say 0 channels, so the real bus widths are read from a loaded instance.
    auto instance = loadPlugin();
    ASSERT_NE (instance, nullptr);
    EXPECT_EQ (instance->getMainBusNumInputChannels(), 2);
    EXPECT_EQ (instance->getMainBusNumOutputChannels(), 2);
}

namespace
{
/** Opens the built module as a host does (entry point, factory, exit point) and hands its
    factory to the check. */
void withFactory (const std::function<void (Steinberg::IPluginFactory&)>& check)
{
    // Declared first, so it is destroyed last: the module stays loaded until the factory has been
    // released and the exit function has run.
    juce::DynamicLibrary library;
    ASSERT_TRUE (library.open (builtPluginModulePath)) << builtPluginModulePath;

    using ExitFunction = bool (PLUGIN_API*)();
    using FactoryFunction = Steinberg::IPluginFactory*(PLUGIN_API*) ();
    // The three functions are found by their exported names. A missing one comes back as null and
    // is caught by the ASSERT below before anything is called.
    auto getFactory = reinterpret_cast<FactoryFunction> (library.getFunction ("GetPluginFactory"));
#if JUCE_WINDOWS
    using EntryFunction = bool (PLUGIN_API*)();
    auto entry = reinterpret_cast<EntryFunction> (library.getFunction ("InitDll"));
    auto exit = reinterpret_cast<ExitFunction> (library.getFunction ("ExitDll"));
    ASSERT_TRUE (entry != nullptr && exit != nullptr && getFactory != nullptr);
    ASSERT_TRUE (entry());
#else
    using EntryFunction = bool (PLUGIN_API*) (void*);
    auto entry = reinterpret_cast<EntryFunction> (library.getFunction ("ModuleEntry"));
    auto exit = reinterpret_cast<ExitFunction> (library.getFunction ("ModuleExit"));
    ASSERT_TRUE (entry != nullptr && exit != nullptr && getFactory != nullptr);
    // This entry point takes the module's own handle, and it has to succeed before the factory is
    // requested.
    ASSERT_TRUE (entry (library.getNativeHandle()));
#endif

    auto* factory = getFactory();
    // EXPECT and not ASSERT, so that a null factory still reaches the exit call that balances the
    // entry call.
    EXPECT_NE (factory, nullptr);

    if (factory != nullptr)
    {
        // An ASSERT that fails inside the check returns only from the check, so the release and
        // the exit below still happen.
        check (*factory);
        // Gives back the reference that getFactory handed out. This has to come before the exit
        // function, after which the factory's code may no longer be used.
        factory->release();
    }

    EXPECT_TRUE (exit());
}

/** The classes that JUCE's VST3 client lists, in order: JUCE 8 adds its compatibility class
    after the component and the controller. */
constexpr int expectedClassCount = JUCE_MAJOR_VERSION >= 8 ? 3 : 2;
// Indexed by the position of the class in the factory. The third entry of this array and the next
// is reached only when expectedClassCount is 3.
const char* const expectedCategories[] = { "Audio Module Class", "Component Controller Class", "Plugin Compatibility Class" };
const char* const expectedSubCategories[] = { "Fx|Dynamics|Mastering", "Fx|Dynamics|Mastering", "" };

// Writes the 16 bytes in order as 32 upper-case digits, the form in which moduleinfo.json holds a
// class ID. The cast stops a byte above 0x7f from being read as negative, and the padding keeps a
// byte such as 0x0a at two digits, "0A".
juce::String hexOf (const Steinberg::TUID id)
{
    juce::String text;

    for (int i = 0; i < 16; ++i)
        text << juce::String::toHexString ((juce::uint8) id[i]).paddedLeft ('0', 2);

    return text.toUpperCase();
}
} // namespace

// Walks through the factory's class list and checks each entry against the arrays above, including
// the order of the classes.
TEST (HostedPlugin, FactoryListsItsClassesWithTheSdkItWasBuiltWith)
{
    withFactory ([] (Steinberg::IPluginFactory& factory)
                 {
                     Steinberg::PFactoryInfo info;
                     ASSERT_EQ (factory.getFactoryInfo (&info), Steinberg::kResultOk);
                     EXPECT_STREQ (info.vendor, "Tavimo Vazoradid");
                     // Compares the whole flags value, so any additional flag would fail too.
                     EXPECT_EQ (info.flags, 16) << "Unicode";

                     Steinberg::IPluginFactory2* factory2 = nullptr;
                     // The version 2 interface is needed for the vendor, version, subcategories
                     // and SDK version of a class. A successful query adds a reference, which the
                     // release at the end gives back.
                     ASSERT_EQ (factory.queryInterface (Steinberg::IPluginFactory2::iid, reinterpret_cast<void**> (&factory2)), Steinberg::kResultOk);
                     EXPECT_EQ (factory2->countClasses(), expectedClassCount);

                     // Bounded by both counts: a wrong number of classes is reported by the check
                     // above, and the loop then touches neither a missing class nor an entry past
                     // the arrays.
                     for (int i = 0; i < juce::jmin (expectedClassCount, (int) factory2->countClasses()); ++i)
                     {
                         SCOPED_TRACE (expectedCategories[i]);
                         Steinberg::PClassInfo2 classInfo;
                         ASSERT_EQ (factory2->getClassInfo2 (i, &classInfo), Steinberg::kResultOk);

                         EXPECT_STREQ (classInfo.category, expectedCategories[i]);
                         EXPECT_STREQ (classInfo.name, "Tavimo Limiter");
                         EXPECT_STREQ (classInfo.vendor, "Tavimo Vazoradid");
                         EXPECT_STREQ (classInfo.version, "1.0.1");
                         EXPECT_STREQ (classInfo.subCategories, expectedSubCategories[i]);
                         // The version numbers in the header of the SDK this build's JUCE carries.
                         EXPECT_STREQ (classInfo.sdkVersion, TAVIMO_VST3_SDK_STRING);
                         // Also compared with the string from the SDK headers this test is
                         // compiled with, so the build setting and the headers have to agree.
                         EXPECT_STREQ (classInfo.sdkVersion, kVstVersionString);
                     }

                     factory2->release(); });
}

#if JUCE_MAJOR_VERSION >= 8
namespace
{
/** A stream that keeps what is written into it. */
class CollectingStream final : public Steinberg::IBStream
{
public:
    // Answers for IBStream and its base FUnknown, and clears the pointer for anything else, as
    // COM-style callers expect. No reference is counted, because the object's lifetime does not
    // depend on references.
    Steinberg::tresult PLUGIN_API queryInterface (const Steinberg::TUID interfaceId, void** object) override
    {
        if (Steinberg::FUnknownPrivate::iidEqual (interfaceId, Steinberg::IBStream::iid) || Steinberg::FUnknownPrivate::iidEqual (interfaceId, Steinberg::FUnknown::iid))
        {
            *object = this;
            return Steinberg::kResultOk;
        }

        *object = nullptr;
        return Steinberg::kNoInterface;
    }

    // Lives on the test's stack.
    Steinberg::uint32 PLUGIN_API addRef() override { return 1; }
    // Never deletes the object, however often it is called; the test's scope ends its life.
    Steinberg::uint32 PLUGIN_API release() override { return 1; }

    // The stream is for writing only, so a read delivers zero bytes and reports failure.
    Steinberg::tresult PLUGIN_API read (void*, Steinberg::int32, Steinberg::int32* numBytesRead) override
    {
        if (numBytesRead != nullptr)
            *numBytesRead = 0;

        return Steinberg::kResultFalse;
    }

    // Appends to what is already there, so several writes join into one text. A negative count is
    // refused before the cast, where -1 would become an enormous size. The caller may pass null if
    // it does not want the count back.
    Steinberg::tresult PLUGIN_API write (void* buffer, Steinberg::int32 numBytes, Steinberg::int32* numBytesWritten) override
    {
        if (numBytes < 0)
            return Steinberg::kInvalidArgument;

        data.append (buffer, (size_t) numBytes);

        if (numBytesWritten != nullptr)
            *numBytesWritten = numBytes;

        return Steinberg::kResultOk;
    }

    // Without seeking, the write position is always the end of the data, which is why tell can
    // answer with the size.
    Steinberg::tresult PLUGIN_API seek (Steinberg::int64, Steinberg::int32, Steinberg::int64*) override { return Steinberg::kNotImplemented; }

    Steinberg::tresult PLUGIN_API tell (Steinberg::int64* position) override
    {
        *position = (Steinberg::int64) data.getSize();
        return Steinberg::kResultOk;
    }

    // The bytes in the order they were written, read directly by the test in place of going
    // through read.
    juce::MemoryBlock data;
};
} // namespace

// A host asks the compatibility class which older plug-ins this one replaces: none.
TEST (HostedPlugin, CompatibilityClassNamesNoOlderPlugIns)
{
    withFactory ([] (Steinberg::IPluginFactory& factory)
                 {
                     Steinberg::PClassInfo classInfo;
                     // Index 2 is the place after the component and the controller. The category
                     // check below confirms that it is the expected class before an instance is
                     // made.
                     ASSERT_EQ (factory.getClassInfo (2, &classInfo), Steinberg::kResultOk);
                     ASSERT_STREQ (classInfo.category, "Plugin Compatibility Class");

                     Steinberg::IPluginCompatibility* compatibility = nullptr;
                     ASSERT_EQ (factory.createInstance (classInfo.cid, Steinberg::IPluginCompatibility::iid, reinterpret_cast<void**> (&compatibility)), Steinberg::kResultOk);
                     ASSERT_NE (compatibility, nullptr);

                     CollectingStream stream;
                     // The class writes its answer into the stream, so the instance can be
                     // released before the text is read.
                     EXPECT_EQ (compatibility->getCompatibilityJSON (&stream), Steinberg::kResultOk);
                     compatibility->release();

                     const auto text = stream.data.toString();
                     const auto parsed = juce::JSON::parse (text);
                     // Text that is not valid JSON parses to a void value, which fails here and
                     // prints the text.
                     ASSERT_TRUE (parsed.isArray()) << text;
                     // The array must be present but empty; an ID in it would tell a host that
                     // this plug-in replaces another.
                     EXPECT_EQ (parsed.getArray()->size(), 0) << text; });
}
#endif

// Hosts read Contents/Resources/moduleinfo.json in place of loading the module, so it must say
// what the factory says; JUCE 7 writes none.
TEST (HostedPlugin, ModuleInfoInTheBundleAgreesWithTheFactory)
{
    // The module lies two levels down, in Contents/<platform folder>/, so the parent of its parent
    // is Contents.
    const auto contents = juce::File (builtPluginModulePath).getParentDirectory().getParentDirectory();
    const auto moduleInfo = contents.getChildFile ("Resources").getChildFile ("moduleinfo.json");

    // An ordinary if and not a preprocessor branch, so both ways are compiled under every JUCE
    // version.
    if (JUCE_MAJOR_VERSION < 8)
    {
        EXPECT_FALSE (moduleInfo.exists()) << moduleInfo.getFullPathName();
        return;
    }

    ASSERT_TRUE (moduleInfo.existsAsFile()) << moduleInfo.getFullPathName();
    const auto info = juce::JSON::parse (moduleInfo);
    ASSERT_TRUE (info.isObject()) << "not JSON: " << moduleInfo.getFullPathName();

    EXPECT_EQ (info["Name"].toString(), "Tavimo Limiter");
    EXPECT_EQ (info["Version"].toString(), "1.0.1");
    EXPECT_EQ (info["Factory Info"]["Vendor"].toString(), "Tavimo Vazoradid");
    EXPECT_TRUE ((bool) info["Factory Info"]["Flags"]["Unicode"]);

    // Points into info, which therefore has to stay alive while the lambda below uses it. Null
    // means that the entry is missing or not an array.
    const auto* classes = info["Classes"].getArray();
    ASSERT_NE (classes, nullptr);

    withFactory ([&] (Steinberg::IPluginFactory& factory)
                 {
                     Steinberg::IPluginFactory2* factory2 = nullptr;
                     ASSERT_EQ (factory.queryInterface (Steinberg::IPluginFactory2::iid, reinterpret_cast<void**> (&factory2)), Steinberg::kResultOk);
                     // A differing count is reported once here, and the loop then compares the
                     // classes both sides have.
                     EXPECT_EQ (classes->size(), (int) factory2->countClasses());

                     for (int i = 0; i < juce::jmin (classes->size(), (int) factory2->countClasses()); ++i)
                     {
                         Steinberg::PClassInfo2 classInfo;
                         ASSERT_EQ (factory2->getClassInfo2 (i, &classInfo), Steinberg::kResultOk);
                         SCOPED_TRACE (classInfo.category);

                         // Entry i of the file is compared with class i of the factory, so the
                         // order has to agree as well as the content.
                         const auto& described = classes->getReference (i);
                         juce::StringArray subCategories;

                         // The file holds a list where the factory holds one string. Joined with
                         // "|", the entries Fx, Dynamics and Mastering give
                         // "Fx|Dynamics|Mastering". A missing list leaves the array empty and
                         // joins to an empty string, which matches a class without subcategories.
                         if (const auto* list = described["Sub Categories"].getArray())
                             for (const auto& entry : *list)
                                 subCategories.add (entry.toString());

                         EXPECT_EQ (described["CID"].toString(), hexOf (classInfo.cid));
                         EXPECT_EQ (described["Category"].toString(), juce::String (classInfo.category));
                         EXPECT_EQ (described["Name"].toString(), juce::String (classInfo.name));
                         EXPECT_EQ (described["Vendor"].toString(), juce::String (classInfo.vendor));
                         EXPECT_EQ (described["Version"].toString(), juce::String (classInfo.version));
                         EXPECT_EQ (described["SDKVersion"].toString(), juce::String (classInfo.sdkVersion));
                         EXPECT_EQ (subCategories.joinIntoString ("|"), juce::String (classInfo.subCategories));
                     }

                     factory2->release(); });
}

namespace
{
// What a host should see of one parameter. defaultValue is in the parameter's own unit, such as 10
// for 10 ms, while the texts at start and end belong to the normalised values 0 and 1.
struct HostParameterCase
{
    const char* id;
    const char* name;
    float defaultValue;
    const char* textAtStart;
    const char* textAtEnd;
    const char* defaultText;
    // Rows for switches leave these out, and the interval of 0 that results marks them as switches
    // in the test.
    float start = 0.0f, end = 1.0f, interval = 0.0f, skew = 1.0f; // float parameters only
};

// The order of the rows is checked against the order in which the host lists the parameters, so a
// new parameter goes in at its place in the layout.
const HostParameterCase hostParameterCases[] = {
    { "gain", "Gain", 0.0f, "-6.0dB", "18.0dB", "0.0dB", -6.0f, 18.0f, 0.1f, 1.0f },
    { "threshold", "Threshold", -0.5f, "-18.0dBFS", "0.0dBFS", "-0.5dBFS", -18.0f, 0.0f, 0.1f, 1.5f },
    { "lookahead", "Timing", 10.0f, "0.00ms", "15.00ms", "10.00ms", 0.0f, 15.0f, 0.01f, 0.5f },
    { "clipsoft", "Clipper", 30.0f, "0%", "100%", "30%", 0.0f, 100.0f, 1.0f, 1.0f },
    { "knee", "Knee", 0.3f, "0.00dB", "3.00dB", "0.30dB", 0.0f, 3.0f, 0.01f, 0.6f },
    { "oversamp", "Oversampling", 1.0f, "Off", "On", "On" },
    { "autothresh", "Auto threshold", 0.0f, "Off", "On", "Off" },
    { "match", "Loudness matched", 0.0f, "Off", "On", "Off" },
    { "unmatch", "Loudness unmatched", 1.0f, "Off", "On", "On" },
    { "compress", "Compressor", 1.0f, "Off", "On", "On" },
    { "clipon", "Clipper", 1.0f, "Off", "On", "On" },
    { "bypass", "Bypass", 0.0f, "Off", "On", "Off" },
};
} // namespace

// Compares every row of the table with the hosted instance: position, name, texts, default and,
// for float parameters, the skew.
TEST (HostedPlugin, ShowsTwelveParametersAndTheHostBypass)
{
    auto instance = loadPlugin();
    ASSERT_NE (instance, nullptr);

    const auto& parameters = instance->getParameters();
    // Twelve rows of the table plus the bypass that the host controls.
    ASSERT_EQ (parameters.size(), 13);

    auto* hostBypass = instance->getBypassParameter();
    ASSERT_NE (hostBypass, nullptr);
    // The host's bypass is a separate parameter at the end of the list, not the one with the ID
    // "bypass", as the loop below confirms for each row.
    EXPECT_EQ (parameters.getLast(), hostBypass);

    for (int i = 0; i < 12; ++i)
    {
        const auto& c = hostParameterCases[i];
        SCOPED_TRACE (c.id);

        auto* parameter = findParameter (*instance, c.id);
        ASSERT_NE (parameter, nullptr);
        EXPECT_EQ (parameters[i], parameter) << "hosts list the parameters in the layout's order";
        EXPECT_NE (parameter, hostBypass);
        EXPECT_EQ (parameter->getName (100), c.name);
        EXPECT_EQ (parameter->getText (0.0f, 100), c.textAtStart);
        EXPECT_EQ (parameter->getText (1.0f, 100), c.textAtEnd);
        EXPECT_EQ (parameter->getCurrentValueAsText(), c.defaultText);

        const auto isFloat = c.interval > 0.0f;
        // Hosts see normalised values, so a float default goes through its range first: a gain of
        // 0 dB in -6 to 18 becomes 0.25. A switch's default is already 0 or 1.
        const auto expectedDefault = isFloat ? juce::NormalisableRange<float> (c.start, c.end, c.interval, c.skew).convertTo0to1 (c.defaultValue) : c.defaultValue;
        EXPECT_NEAR (parameter->getDefaultValue(), expectedDefault, 1.0e-5f);
        // A fresh instance must stand at its defaults, not merely declare them.
        EXPECT_NEAR (parameter->getValue(), expectedDefault, 1.0e-5f);

        if (isFloat)
        {
            // Halfway along the normalised range lies where the skew puts it.
            const auto middle = juce::NormalisableRange<float> (c.start, c.end, c.interval, c.skew).convertFrom0to1 (0.5f);
            // The number is read back from the text, ignoring the unit. For the lookahead, a skew
            // of 0.5 turns 0.5 into 0.25 of the range, so 3.75 ms is expected. One interval of
            // tolerance allows for rounding in the text.
            EXPECT_NEAR (parameter->getText (0.5f, 100).getFloatValue(), middle, c.interval);
        }
    }
}

namespace
{
// The parameter is the sample rate in Hz.
class HostedLatency : public ::testing::TestWithParam<double>
{
};
} // namespace

// Checks the latency twice: as the number reported to the host, and as the place where an impulse
// really comes out with the plug-in's own bypass on.
TEST_P (HostedLatency, EqualsTheFormulaAndTheDelayOfAnImpulseOnTheDryPath)
{
    const auto rate = GetParam();
    auto instance = loadPlugin (rate, 512);
    ASSERT_NE (instance, nullptr);

    setParameter (*instance, "bypass", "1");
    instance->prepareToPlay (rate, 512);

    // 10 ms is the default lookahead, which this test leaves as it is.
    const auto expected = referenceLatency (rate, 10.0f, 512);
    EXPECT_EQ (waitForLatency (*instance, expected), expected);

    // 4096 samples, which must exceed the latency for the impulse to appear at all; at 96 kHz the
    // lookahead alone takes 960 of them.
    juce::AudioBuffer<float> signal (2, 512 * 8);
    signal.clear();
    signal.setSample (0, 0, 1.0f);
    signal.setSample (1, 0, -0.5f);
    process (*instance, signal, 512);

    for (int c = 0; c < 2; ++c)
    {
        const auto* samples = signal.getReadPointer (c);
        // Compares magnitudes, because the impulse on channel 1 is negative and would lose against
        // the zeros around it.
        const auto peak = std::max_element (samples, samples + signal.getNumSamples(), [] (float a, float b)
                                            { return std::abs (a) < std::abs (b); });
        EXPECT_EQ ((int) (peak - samples), expected) << "channel " << c;
        // Exact equality: the bypassed signal may be delayed but not scaled or filtered. The
        // different values per channel would also reveal a swap.
        EXPECT_EQ (*peak, c == 0 ? 1.0f : -0.5f);
    }

    instance->releaseResources();
}

INSTANTIATE_TEST_SUITE_P (Rates, HostedLatency, ::testing::Values (44100.0, 48000.0, 96000.0));

namespace
{
// The parameters are the sample rate in Hz and whether oversampling is on.
class HostBypass : public ::testing::TestWithParam<std::tuple<double, bool>>
{
};
} // namespace

// The same idea for the bypass the host controls, run with oversampling on and off because the
// delay differs between the two.
TEST_P (HostBypass, DelaysTheInputByTheReportedLatency)
{
    const auto [rate, oversampling] = GetParam();
    auto instance = loadPlugin (rate, 512);
    ASSERT_NE (instance, nullptr);

    setParameter (*instance, "oversamp", oversampling ? "1" : "0");
    instance->prepareToPlay (rate, 512);

    const auto expected = referenceLatency (rate, 10.0f, 512, oversampling);
    // An ASSERT, since the impulse check below makes no sense if the reported latency is already
    // wrong.
    ASSERT_EQ (waitForLatency (*instance, expected), expected);

    auto* hostBypass = instance->getBypassParameter();
    ASSERT_NE (hostBypass, nullptr);
    // Switched on before the first block, so no processed audio precedes the impulse.
    hostBypass->setValueNotifyingHost (1.0f);

    juce::AudioBuffer<float> signal (2, 512 * 12);
    signal.clear();
    signal.setSample (0, 0, 1.0f);
    signal.setSample (1, 0, -0.5f);
    process (*instance, signal, 512);
    // Unlike the peak search in the test above, this compares all 6144 samples of both channels,
    // so anything besides the delayed impulse fails.
    expectImpulseAfter (signal, expected);

    instance->releaseResources();
}

// Three rates times two settings make six cases. The suffix keeps the names distinct, as in 48000
// and 48000Oversampled; GoogleTest requires unique names without spaces or punctuation.
INSTANTIATE_TEST_SUITE_P (RatesAndOversampling,
                          HostBypass,
                          ::testing::Combine (::testing::Values (44100.0, 48000.0, 96000.0), ::testing::Bool()),
                          [] (const auto& testInfo)
                          { return std::to_string ((int) std::get<0> (testInfo.param)) + (std::get<1> (testInfo.param) ? "Oversampled" : ""); });

// A new lookahead is reported only after two seconds of processed audio. The test looks once
// shortly before that point and once shortly after it.
TEST (HostedPlugin, ALookaheadChangeReachesTheHostAfterTwoSecondsOfAudio)
{
    constexpr double rate = 48000.0;
    auto instance = loadPlugin (rate, 480);
    ASSERT_NE (instance, nullptr);
    instance->prepareToPlay (rate, 480);

    const auto before = referenceLatency (rate, 10.0f, 480);
    ASSERT_EQ (waitForLatency (*instance, before), before);

    // Changed after preparation, as a user would do during playback. Halving the lookahead should
    // lower the latency by 240 samples at this rate.
    setParameter (*instance, "lookahead", "5");
    const auto after = referenceLatency (rate, 5.0f, 480);

    juce::AudioBuffer<float> audio (2, 480 * 190); // 1.9 s
    audio.clear();
    process (*instance, audio, 480);
    // Gives a notification that was sent too early the time to arrive; without the pause the next
    // check could pass just because the message was still queued.
    pumpMessages (300);
    EXPECT_EQ (instance->getLatencySamples(), before) << "not yet";

    // 91200 samples have been processed so far, and these 9600 bring the total to 100800, past the
    // 96000 that two seconds take.
    juce::AudioBuffer<float> more (2, 480 * 20); // 2.1 s in all
    more.clear();
    process (*instance, more, 480);
    EXPECT_EQ (waitForLatency (*instance, after), after);

    instance->releaseResources();
}

// Feeds NaN and infinities through each way the output can be chosen, since the bypassed paths
// also have to deliver finite samples.
TEST (HostedPlugin, NoSampleThatIsNotAFiniteNumberLeavesItWhicheverOutputIsChosen)
{
    constexpr double rate = 48000.0;
    constexpr int n = 480;

    // One way of choosing the output, with the switch values as texts for setParameter. The host's
    // bypass is separate, because it is not reached through an ID.
    struct Choice
    {
        const char* name;
        const char* match;
        const char* bypass;
        bool hostBypass;
    };

    const Choice choices[] = {
        { "processed", "0", "0", false },
        { "matched", "1", "0", false },
        { "bypassed", "0", "1", false },
        { "bypassed by the host", "0", "0", true },
    };

    for (const auto& choice : choices)
    {
        SCOPED_TRACE (choice.name);
        // A new instance per choice, so that nothing left in the state of one run can affect the
        // next.
        auto instance = loadPlugin (rate, n);
        ASSERT_NE (instance, nullptr);

        setParameter (*instance, "match", choice.match);
        // Kept opposite to match, so exactly one of the two is on.
        setParameter (*instance, "unmatch", choice.match[0] == '1' ? "0" : "1");
        setParameter (*instance, "bypass", choice.bypass);
        instance->prepareToPlay (rate, n);

        if (choice.hostBypass)
            instance->getBypassParameter()->setValueNotifyingHost (1.0f);

        // Noise with one NaN sample, then a block of +inf and one of -inf.
        juce::Random random (17);
        // 40 blocks, or 0.4 s. Enough audio follows the last bad block, which ends at sample
        // 10080, for its effects to pass the latency and show in the output.
        juce::AudioBuffer<float> signal (2, n * 40);

        for (int c = 0; c < 2; ++c)
            for (int i = 0; i < signal.getNumSamples(); ++i)
                signal.setSample (c, i, 0.8f * (random.nextFloat() * 2.0f - 1.0f));

        // Lies in the third block, at an offset of 41 samples, so the bad value sits between good
        // ones.
        signal.setSample (0, 1001, std::numeric_limits<float>::quiet_NaN());

        for (int c = 0; c < 2; ++c)
            for (int i = 0; i < n; ++i)
            {
                // Blocks 10 and 20 are filled completely on both channels, with ordinary noise
                // between them, so recovery after the first is tested before the second arrives.
                signal.setSample (c, 10 * n + i, std::numeric_limits<float>::infinity());
                signal.setSample (c, 20 * n + i, -std::numeric_limits<float>::infinity());
            }

        process (*instance, signal, n);

        for (int c = 0; c < 2; ++c)
            for (int i = 0; i < signal.getNumSamples(); ++i)
                ASSERT_TRUE (std::isfinite (signal.getSample (c, i))) << "channel " << c << " sample " << i;

        instance->releaseResources();
    }
}

namespace
{
/** A value other than the default for every parameter, as the host's value texts. */
const std::pair<const char*, const char*> nonDefaultValues[] = {
    { "gain", "4.5" },
    { "threshold", "-7.2" },
    { "lookahead", "3.25" },
    { "clipsoft", "64" },
    { "knee", "1.75" },
    { "oversamp", "0" },
    { "autothresh", "1" },
    { "match", "1" },
    { "unmatch", "0" },
    { "compress", "0" },
    { "clipon", "0" },
    { "bypass", "1" }
};
} // namespace

// Saves from one instance, loads into a second that still has its defaults, and saves again from
// there.
TEST (HostedPlugin, StateRestoresEveryParameterIntoAnotherInstanceAndSavesTheSameBytes)
{
    auto source = loadPlugin();
    auto target = loadPlugin();
    ASSERT_TRUE (source != nullptr && target != nullptr);

    for (const auto& [id, text] : nonDefaultValues)
        setParameter (*source, id, text);

    juce::MemoryBlock saved;
    source->getStateInformation (saved);
    target->setStateInformation (saved.getData(), (int) saved.getSize());

    for (const auto& [id, text] : nonDefaultValues)
    {
        // A small tolerance, since the value passes through its stored form and back.
        EXPECT_NEAR (findParameter (*target, id)->getValue(), findParameter (*source, id)->getValue(), 1.0e-6f) << id;
        // Proves that the restore did something: if a value in the table equalled its default, a
        // state that was ignored would pass the comparison above.
        EXPECT_NE (findParameter (*target, id)->getValue(), findParameter (*target, id)->getDefaultValue()) << id;
    }

    juce::MemoryBlock savedAgain;
    target->getStateInformation (savedAgain);
    // Equal bytes mean that loading and saving loses nothing and that the output does not vary
    // between instances.
    EXPECT_EQ (savedAgain, saved);
}

// Input and output must have the same layout, and that layout must be mono or stereo; a mix of the
// two is refused in either direction.
TEST (HostedPlugin, AcceptsMonoAndStereoOnly)
{
    auto instance = loadPlugin();
    ASSERT_NE (instance, nullptr);

    // Holds the factory functions of the channel sets, which are called when a layout is built and
    // again for the failure message.
    struct Case
    {
        juce::AudioChannelSet (*input)();
        juce::AudioChannelSet (*output)();
        bool supported;
    };

    const Case cases[] = {
        { juce::AudioChannelSet::mono, juce::AudioChannelSet::mono, true },
        { juce::AudioChannelSet::stereo, juce::AudioChannelSet::stereo, true },
        { juce::AudioChannelSet::stereo, juce::AudioChannelSet::mono, false },
        { juce::AudioChannelSet::mono, juce::AudioChannelSet::stereo, false },
        { juce::AudioChannelSet::create5point1, juce::AudioChannelSet::create5point1, false },
    };

    for (const auto& c : cases)
    {
        juce::AudioProcessor::BusesLayout layout;
        layout.inputBuses.add (c.input());
        layout.outputBuses.add (c.output());
        // Only asks whether the layout would be accepted; the instance keeps its current buses, so
        // the cases do not affect one another.
        EXPECT_EQ (instance->checkBusesLayoutSupported (layout), c.supported) << c.input().getDescription() << " -> " << c.output().getDescription();
    }
}

// Drives the limiter far over its threshold with the clipper on and oversampling off, and expects
// the ceiling to hold from the first sample on.
TEST (HostedPlugin, ASignalTwelveDecibelsOverFullScaleLeavesAtTheThreshold)
{
    constexpr double rate = 48000.0;
    auto instance = loadPlugin (rate, 512);
    ASSERT_NE (instance, nullptr);

    setParameter (*instance, "oversamp", "0");
    setParameter (*instance, "clipon", "1");
    // In dBFS. The settings are given explicitly so that the test does not depend on the defaults.
    setParameter (*instance, "threshold", "-3");
    instance->prepareToPlay (rate, 512);

    juce::AudioBuffer<float> signal (2, 48000);

    // An amplitude of 4 is about +12 dBFS. Adding c shifts channel 1 by one radian, so the two
    // channels do not peak together.
    for (int c = 0; c < 2; ++c)
        for (int i = 0; i < signal.getNumSamples(); ++i)
            signal.setSample (c, i, 4.0f * (float) std::sin (juce::MathConstants<double>::twoPi * 441.0 * i / rate + c));

    process (*instance, signal, 512);

    // -3 dBFS as a linear value, about 0.708.
    const auto ceiling = std::pow (10.0f, -3.0f / 20.0f);

    // The magnitude is the largest absolute sample of the whole run, so a single overshoot fails.
    // The factor 1.0001 allows for float rounding only.
    for (int c = 0; c < 2; ++c)
        EXPECT_LE (signal.getMagnitude (c, 0, signal.getNumSamples()), ceiling * 1.0001f) << "channel " << c;

    instance->releaseResources();
}

// The Linux and the Windows bundle share one state format: a state that one saves, the other
// restores. The two builds hand each other state files named on the command line
// (--state-in, --state-out); without them these checks have nothing to do.

TEST (HostedStateExchange, SavesAStateForTheOtherBuild)
{
    const auto& file = hostedTestOptions().stateOut;

    // A default-constructed File stands for an option that was not given. GTEST_SKIP also returns
    // from the test, so nothing below runs.
    if (file == juce::File())
        GTEST_SKIP() << "no --state-out given";

    auto instance = loadPlugin();
    ASSERT_NE (instance, nullptr);

    // The same table that the restoring test reads its expectations from, so the table has to be
    // identical in both builds that exchange files.
    for (const auto& [id, text] : nonDefaultValues)
        setParameter (*instance, id, text);

    juce::MemoryBlock saved;
    instance->getStateInformation (saved);
    // Succeeds if the folder already exists; it is needed because writing a file does not create
    // its folder.
    ASSERT_TRUE (file.getParentDirectory().createDirectory());
    // Replaces an earlier file completely, so no old bytes can remain behind a shorter state.
    ASSERT_TRUE (file.replaceWithData (saved.getData(), saved.getSize())) << file.getFullPathName();
}

// The counterpart of the test above. Its file has to be written beforehand by the other build,
// using the same table of values.
TEST (HostedStateExchange, RestoresEveryParameterFromAStateTheOtherBuildSaved)
{
    const auto& file = hostedTestOptions().stateIn;

    if (file == juce::File())
        GTEST_SKIP() << "no --state-in given";

    juce::MemoryBlock saved;
    // A path that was given but cannot be read is a failure, not a reason to skip.
    ASSERT_TRUE (file.loadFileAsData (saved)) << file.getFullPathName();

    auto instance = loadPlugin();
    ASSERT_NE (instance, nullptr);
    instance->setStateInformation (saved.getData(), (int) saved.getSize());

    for (const auto& [id, text] : nonDefaultValues)
    {
        auto* parameter = findParameter (*instance, id);
        ASSERT_NE (parameter, nullptr) << id;
        // There is no source instance to compare with here, so the expected value comes from
        // converting the table's text with this build's own parameter.
        EXPECT_NEAR (parameter->getValue(), parameter->getValueForText (text), 1.0e-6f) << id;
        // Guards against a state that was silently ignored, which would leave the defaults in
        // place.
        EXPECT_NE (parameter->getValue(), parameter->getDefaultValue()) << id;
    }

    // Both builds write the same bytes for the same settings.
    juce::MemoryBlock savedHere;
    // Saved only after the checks above, so a difference in the bytes alone points to the format
    // and not to the restored values.
    instance->getStateInformation (savedHere);
    EXPECT_EQ (savedHere, saved);
}
