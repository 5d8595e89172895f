// The built VST3 bundle on a host's audio thread: loaded with dlopen, set up through its
// VST3 interfaces and sent blocks as a host sends them, while every heap call made on this
// thread is counted. JUCE's own hosting classes run code of their own around process() and
// place every parameter change at a block's start, so the interfaces are called directly.
#include "heap_call_counter.h"

#include <pluginterfaces/base/ibstream.h>
#include <pluginterfaces/base/ipluginbase.h>
#include <pluginterfaces/vst/ivstaudioprocessor.h>
#include <pluginterfaces/vst/ivstcomponent.h>
#include <pluginterfaces/vst/ivsteditcontroller.h>
#include <pluginterfaces/vst/ivstevents.h>
#include <pluginterfaces/vst/ivsthostapplication.h>
#include <pluginterfaces/vst/ivstmessage.h>
#include <pluginterfaces/vst/ivstparameterchanges.h>
#include <pluginterfaces/vst/ivstprocesscontext.h>
#include <pluginterfaces/vst/vstspeaker.h>

#include <gtest/gtest.h>

#include <dlfcn.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <cstddef>
#include <cstring>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

namespace
{
using namespace Steinberg;
using tavro::test::heapCallsDuring;

// The largest block the test sends, and the maximum block size given to setupProcessing; every
// audio buffer below is this long so that any block fits without resizing.
constexpr int32 maxBlock = 4096;

// TUID is a 16-byte array, so sizeof gives its full length and the IDs are compared byte for byte.
bool sameIid (const TUID a, const TUID b) { return std::memcmp (a, b, sizeof (TUID)) == 0; }

// Returns nullptr for a null object and for any result other than kResultOk, so callers need only
// test the pointer; a pointer it returns holds a reference the caller must release.
template <typename Interface>
Interface* query (FUnknown* object, const TUID iid)
{
    void* result = nullptr;
    return object != nullptr && object->queryInterface (iid, &result) == kResultOk ? static_cast<Interface*> (result) : nullptr;
}

// The VST3 interfaces are COM-style: never deleted through a base pointer, hence no virtual
// destructor to inherit.
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wnon-virtual-dtor"
/** A host-side object. Each outlives every use the plug-in makes of it, so keeps no reference count. */
template <typename Interface>
class HostObject : public Interface
{
public:
    // Only a reference to the ID is kept, so the argument must outlive the object; every caller
    // passes one of the SDK's interface ID constants.
    explicit HostObject (const TUID& ownIid) : iid (ownIid) {}
    virtual ~HostObject() = default;
    HostObject (const HostObject&) = delete;
    HostObject& operator= (const HostObject&) = delete;

    // Answers only for FUnknown and the one interface given at construction; any other query gets
    // nullptr and kNoInterface.
    tresult PLUGIN_API queryInterface (const TUID wanted, void** object) override
    {
        if (sameIid (wanted, FUnknown_iid) || sameIid (wanted, iid))
        {
            *object = static_cast<Interface*> (this);
            return kResultOk;
        }
        *object = nullptr;
        return kNoInterface;
    }

    // Both calls return 1 and change nothing, so a release from the plug-in never frees a host
    // object; its lifetime is the scope that declared it.
    uint32 PLUGIN_API addRef() override { return 1; }
    uint32 PLUGIN_API release() override { return 1; }

private:
    const TUID& iid;
};
#pragma GCC diagnostic pop

class HostApplication final : public HostObject<Vst::IHostApplication>
{
public:
    HostApplication() : HostObject (Vst::IHostApplication_iid) {}

    // Each char is widened to a TChar. The terminator goes right after the text, which is far
    // shorter than the 128 slots of String128.
    tresult PLUGIN_API getName (Vst::String128 name) override
    {
        const std::string text = "Tavro test host";
        std::copy (text.begin(), text.end(), name);
        name[text.size()] = 0;
        return kResultOk;
    }

    // Refuses every request, so the plug-in cannot get objects such as messages made by this host.
    tresult PLUGIN_API createInstance (TUID, TUID, void** object) override
    {
        *object = nullptr;
        return kNotImplemented;
    }
};

// Accepts every edit and restart notice from the controller and discards it; the test only needs
// setComponentHandler to have a target.
class ComponentHandler final : public HostObject<Vst::IComponentHandler>
{
public:
    ComponentHandler() : HostObject (Vst::IComponentHandler_iid) {}
    tresult PLUGIN_API beginEdit (Vst::ParamID) override { return kResultOk; }
    tresult PLUGIN_API performEdit (Vst::ParamID, Vst::ParamValue) override { return kResultOk; }
    tresult PLUGIN_API endEdit (Vst::ParamID) override { return kResultOk; }
    tresult PLUGIN_API restartComponent (int32) override { return kResultOk; }
};

/** A stream whose storage is allocated up front, so writing to it makes no heap call. */
class StateStream final : public HostObject<IBStream>
{
public:
    // 1u << 20 reserves 1,048,576 bytes. Writes past that are cut short rather than growing the
    // vector.
    StateStream() : HostObject (IBStream_iid), bytes (1u << 20) {}

    tresult PLUGIN_API read (void* buffer, int32 numBytes, int32* numBytesRead) override
    {
        // Copies no more than what lies between position and used, and treats a negative count as
        // zero. For example, with used 100, position 90 and 64 bytes asked, 10 bytes are copied
        // and kResultOk is still returned.
        const auto n = std::min (static_cast<std::size_t> (std::max (numBytes, 0)), used - position);
        std::memcpy (buffer, bytes.data() + position, n);
        position += n;
        if (numBytesRead != nullptr)
            *numBytesRead = static_cast<int32> (n);
        return kResultOk;
    }

    tresult PLUGIN_API write (void* buffer, int32 numBytes, int32* numBytesWritten) override
    {
        const auto wanted = static_cast<std::size_t> (std::max (numBytes, 0));
        // A write that doesn't fit is truncated and reported as kResultFalse. used is kept as the
        // high-water mark, so seeking back and rewriting never shrinks the data.
        const auto n = std::min (wanted, bytes.size() - position);
        std::memcpy (bytes.data() + position, buffer, n);
        position += n;
        used = std::max (used, position);
        if (numBytesWritten != nullptr)
            *numBytesWritten = static_cast<int32> (n);
        return n == wanted ? kResultOk : kResultFalse;
    }

    tresult PLUGIN_API seek (int64 offset, int32 mode, int64* result) override
    {
        // kIBSeekSet counts from 0, kIBSeekCur from position, and any other mode from used. The
        // target must lie within [0, used], so seeking past the written data is refused. For
        // example, with used 100, an offset of -10 from the end lands at 90.
        const auto base = mode == kIBSeekSet ? 0 : mode == kIBSeekCur ? static_cast<int64> (position) : static_cast<int64> (used);
        const auto target = base + offset;
        if (target < 0 || target > static_cast<int64> (used))
            return kInvalidArgument;
        position = static_cast<std::size_t> (target);
        if (result != nullptr)
            *result = target;
        return kResultOk;
    }

    tresult PLUGIN_API tell (int64* result) override
    {
        *result = static_cast<int64> (position);
        return kResultOk;
    }

    // Moves back to the first byte but keeps used, so data just written by getState can be read
    // back by setComponentState.
    void rewind() { position = 0; }
    std::size_t size() const { return used; }

private:
    std::vector<char> bytes;
    std::size_t position = 0, used = 0;
};

// Holds at most 16 events in fixed storage. A full list returns kOutOfMemory instead of growing,
// and clear only resets the count, so filling the list between blocks makes no heap call.
class EventList final : public HostObject<Vst::IEventList>
{
public:
    EventList() : HostObject (Vst::IEventList_iid) {}

    int32 PLUGIN_API getEventCount() override { return count; }

    tresult PLUGIN_API getEvent (int32 index, Vst::Event& event) override
    {
        if (index < 0 || index >= count)
            return kInvalidArgument;
        event = events[static_cast<std::size_t> (index)];
        return kResultOk;
    }

    tresult PLUGIN_API addEvent (Vst::Event& event) override
    {
        if (static_cast<std::size_t> (count) == events.size())
            return kOutOfMemory;
        events[static_cast<std::size_t> (count++)] = event;
        return kResultOk;
    }

    void clear() { count = 0; }

private:
    std::array<Vst::Event, 16> events {};
    int32 count = 0;
};

// A queue of up to 8 points in fixed storage. reset gives it a new parameter ID and drops its
// points, so a queue is reused block after block.
class ParamValueQueue final : public HostObject<Vst::IParamValueQueue>
{
public:
    ParamValueQueue() : HostObject (Vst::IParamValueQueue_iid) {}

    void reset (Vst::ParamID newId)
    {
        id = newId;
        count = 0;
    }

    Vst::ParamID PLUGIN_API getParameterId() override { return id; }
    int32 PLUGIN_API getPointCount() override { return count; }

    tresult PLUGIN_API getPoint (int32 index, int32& sampleOffset, Vst::ParamValue& value) override
    {
        if (index < 0 || index >= count)
            return kInvalidArgument;
        sampleOffset = points[static_cast<std::size_t> (index)].offset;
        value = points[static_cast<std::size_t> (index)].value;
        return kResultOk;
    }

    tresult PLUGIN_API addPoint (int32 sampleOffset, Vst::ParamValue value, int32& index) override
    {
        if (static_cast<std::size_t> (count) == points.size())
            return kOutOfMemory;
        index = count++;
        points[static_cast<std::size_t> (index)] = { sampleOffset, value };
        return kResultOk;
    }

private:
    struct Point
    {
        int32 offset;
        Vst::ParamValue value;
    };
    std::array<Point, 8> points {};
    Vst::ParamID id = 0;
    int32 count = 0;
};

// Up to 64 queues, all built with the object. A second request for an ID already present returns
// that queue and sets index to its slot, so points for one parameter accumulate in one queue. A
// new ID takes the next free slot, and a full set returns nullptr.
class ParameterChanges final : public HostObject<Vst::IParameterChanges>
{
public:
    ParameterChanges() : HostObject (Vst::IParameterChanges_iid) {}

    int32 PLUGIN_API getParameterCount() override { return count; }

    Vst::IParamValueQueue* PLUGIN_API getParameterData (int32 index) override
    {
        return index >= 0 && index < count ? &queues[static_cast<std::size_t> (index)] : nullptr;
    }

    Vst::IParamValueQueue* PLUGIN_API addParameterData (const Vst::ParamID& id, int32& index) override
    {
        for (index = 0; index < count; ++index)
            if (queues[static_cast<std::size_t> (index)].getParameterId() == id)
                return &queues[static_cast<std::size_t> (index)];
        if (static_cast<std::size_t> (count) == queues.size())
            return nullptr;
        queues[static_cast<std::size_t> (count)].reset (id);
        return &queues[static_cast<std::size_t> (count++)];
    }

    void clear() { count = 0; }

private:
    std::array<ParamValueQueue, 64> queues;
    int32 count = 0;
};

//==============================================================================
/** The bundle's binary, where a host looks for it on this platform. */
std::filesystem::path bundleBinary()
{
    // TAVRO_VST3_BUNDLE comes from the build. The bundle path is normalised and its stem names the
    // binary, so X.vst3 gives X.vst3/Contents/x86_64-linux/X.so.
    const auto bundle = std::filesystem::weakly_canonical (std::filesystem::path (TAVRO_VST3_BUNDLE));
    return bundle / "Contents" / "x86_64-linux" / (bundle.stem().string() + ".so");
}

/** The loaded module, entered and left as the platform's VST3 module rules ask. */
class PluginModule
{
public:
    // RTLD_NOW resolves every symbol at load, so an unresolved one fails here rather than
    // mid-test. If loading fails, error holds the dlerror text and factory stays null for SetUp to
    // report.
    explicit PluginModule (const std::filesystem::path& binary)
    {
        library = dlopen (binary.c_str(), RTLD_NOW | RTLD_LOCAL);
        if (library == nullptr)
        {
            error = dlerror();
            return;
        }

        using ModuleEntry = bool (*) (void*);
        using GetPluginFactory = IPluginFactory* (*) ();
        const auto moduleEntry = reinterpret_cast<ModuleEntry> (dlsym (library, "ModuleEntry"));
        const auto getPluginFactory = reinterpret_cast<GetPluginFactory> (dlsym (library, "GetPluginFactory"));
        // ModuleEntry is given the library handle. If either symbol is missing or the entry
        // returns false, entered stays false, so the destructor won't call ModuleExit.
        if (moduleEntry == nullptr || getPluginFactory == nullptr || ! moduleEntry (library))
        {
            error = "no VST3 module entry in " + binary.string();
            return;
        }
        entered = true;
        factory = getPluginFactory();
    }

    // The factory is released and ModuleExit runs while the library is still mapped; dlclose comes
    // last, so no plug-in code is called after its code is gone.
    ~PluginModule()
    {
        if (factory != nullptr)
            factory->release();
        if (entered)
            if (const auto moduleExit = reinterpret_cast<bool (*)()> (dlsym (library, "ModuleExit")))
                moduleExit();
        if (library != nullptr)
            dlclose (library);
    }

    PluginModule (const PluginModule&) = delete;
    PluginModule& operator= (const PluginModule&) = delete;

    void* library = nullptr;
    bool entered = false;
    IPluginFactory* factory = nullptr;
    std::string error;
};

// Keeps only the low 8 bits of each TChar, enough to compare the ASCII titles used below; text
// must be zero-terminated.
std::string narrow (const Vst::TChar* text)
{
    std::string result;
    for (; *text != 0; ++text)
        result += static_cast<char> (*text);
    return result;
}

/** A component and its controller, created, initialised and connected as a host does. */
class HostedInstance
{
public:
    // Takes the first class whose category is an audio effect and that yields an IComponent. If
    // none does, component stays null and complete() is false.
    HostedInstance (IPluginFactory& factory, HostApplication& host, ComponentHandler& handler)
    {
        for (int32 i = 0; i < factory.countClasses(); ++i)
        {
            PClassInfo info {};
            if (factory.getClassInfo (i, &info) == kResultOk && std::strcmp (info.category, kVstAudioEffectClass) == 0
                && factory.createInstance (info.cid, Vst::IComponent_iid, reinterpret_cast<void**> (&component)) == kResultOk)
                break;
        }
        if (component == nullptr || component->initialize (&host) != kResultOk)
            return;
        // A separate reference obtained through query, released on its own in the destructor.
        processor = query<Vst::IAudioProcessor> (component, Vst::IAudioProcessor_iid);

        // The controller is created from the class ID the component names and initialised with the
        // same host as the component.
        TUID controllerId {};
        if (component->getControllerClassId (controllerId) != kResultOk
            || factory.createInstance (controllerId, Vst::IEditController_iid, reinterpret_cast<void**> (&controller)) != kResultOk
            || controller->initialize (&host) != kResultOk)
            return;
        controller->setComponentHandler (&handler);

        componentPoint = query<Vst::IConnectionPoint> (component, Vst::IConnectionPoint_iid);
        controllerPoint = query<Vst::IConnectionPoint> (controller, Vst::IConnectionPoint_iid);
        // Connected in both directions, and only when both sides expose a connection point.
        if (componentPoint != nullptr && controllerPoint != nullptr)
        {
            componentPoint->connect (controllerPoint);
            controllerPoint->connect (componentPoint);
        }

        // The controller starts from the component's state, as a host hands it over.
        StateStream state;
        // The stream is local and has its storage already, and rewinding it lets setComponentState
        // read what getState just wrote.
        if (component->getState (&state) == kResultOk)
        {
            state.rewind();
            controller->setComponentState (&state);
        }
    }

    // Teardown runs in reverse of setup. Processing stops first, then the pair is disconnected,
    // then the handler is detached before the controller terminates, and the component terminates
    // last.
    ~HostedInstance()
    {
        stop();
        if (componentPoint != nullptr && controllerPoint != nullptr)
        {
            componentPoint->disconnect (controllerPoint);
            controllerPoint->disconnect (componentPoint);
        }
        for (auto* point : { componentPoint, controllerPoint })
            if (point != nullptr)
                point->release();
        if (controller != nullptr)
        {
            controller->setComponentHandler (nullptr);
            controller->terminate();
            controller->release();
        }
        if (processor != nullptr)
            processor->release();
        if (component != nullptr)
        {
            component->terminate();
            component->release();
        }
    }

    HostedInstance (const HostedInstance&) = delete;
    HostedInstance& operator= (const HostedInstance&) = delete;

    // The test needs the processor, the controller and the component's connection point; the
    // controller's own point is not checked.
    bool complete() const { return processor != nullptr && controller != nullptr && componentPoint != nullptr; }

    /** The controller's ID for the parameter a host shows by this title. */
    Vst::ParamID parameterId (const std::string& title) const
    {
        for (int32 i = 0; i < controller->getParameterCount(); ++i)
        {
            Vst::ParameterInfo info {};
            if (controller->getParameterInfo (i, info) == kResultOk && narrow (info.title) == title)
                return info.id;
        }
        ADD_FAILURE() << "no parameter titled " << title;
        return Vst::kNoParamId;
    }

    // Returns the first parameter flagged kIsBypass, with the same non-fatal failure when none
    // exists.
    Vst::ParamID bypassId() const
    {
        for (int32 i = 0; i < controller->getParameterCount(); ++i)
        {
            Vst::ParameterInfo info {};
            if (controller->getParameterInfo (i, info) == kResultOk && (info.flags & Vst::ParameterInfo::kIsBypass) != 0)
                return info.id;
        }
        ADD_FAILURE() << "no bypass parameter";
        return Vst::kNoParamId;
    }

    // Processing is switched off before the component is deactivated. Both flags are then cleared,
    // so a second call does nothing.
    void stop()
    {
        if (processing)
            processor->setProcessing (false);
        if (active)
            component->setActive (false);
        processing = active = false;
    }

    // Public so the test can drive the interfaces and set active and processing after its own
    // calls succeed.
    Vst::IComponent* component = nullptr;
    Vst::IAudioProcessor* processor = nullptr;
    Vst::IEditController* controller = nullptr;
    Vst::IConnectionPoint* componentPoint = nullptr;
    Vst::IConnectionPoint* controllerPoint = nullptr;
    bool active = false, processing = false;
};

//==============================================================================
class BundleOnAnAudioThread : public ::testing::Test
{
protected:
    // The module is loaded once and shared by every test in the suite; each test builds its own
    // instance from its factory.
    static void SetUpTestSuite() { module = std::make_unique<PluginModule> (bundleBinary()); }
    static void TearDownTestSuite() { module.reset(); }

    void SetUp() override
    {
        // A failed assertion in SetUp skips the test body, and the message carries the loader's
        // error.
        ASSERT_NE (module->factory, nullptr) << module->error;
        instance = std::make_unique<HostedInstance> (*module->factory, host, handler);
        ASSERT_TRUE (instance->complete());
    }

    // The instance goes first, so the plug-in never keeps the host or handler after they are
    // destroyed; members declared host, handler, instance are destroyed in that same safe order.
    void TearDown() override { instance.reset(); }

    static std::unique_ptr<PluginModule> module;
    HostApplication host;
    ComponentHandler handler;
    std::unique_ptr<HostedInstance> instance;
};

std::unique_ptr<PluginModule> BundleOnAnAudioThread::module;

TEST_F (BundleOnAnAudioThread, CounterSeesHeapCallsMadeInsideThePlugin)
{
    // A zero from the processing test means something only if this counter sees calls the
    // plug-in's own code makes: saving its state builds XML in there. The stream's storage
    // exists beforehand, so every call counted is the plug-in's.
    StateStream state;
    tresult result = kInternalError;
    // Only calls made inside the lambda are counted. The stream's storage exists beforehand, so
    // any count comes from the plug-in.
    const auto calls = heapCallsDuring ([&] { result = instance->component->getState (&state); });
    EXPECT_EQ (result, kResultOk);
    EXPECT_GT (state.size(), 0u);
    EXPECT_GT (calls, 0) << "the plug-in's operator new is not this executable's: is it built with ENABLE_EXPORTS?";
    // An empty lambda must count zero, which shows the counter adds no calls of its own.
    EXPECT_EQ (heapCallsDuring ([] {}), 0);
}

// One bus layout to test: the output's and sidechain's speaker arrangements, and whether the
// sidechain bus is switched on.
struct BusCase
{
    const char* what;
    Vst::SpeakerArrangement output;
    Vst::SpeakerArrangement sidechain;
    bool sidechainActive;
};

// Every event uses channel 9 and pitch 38 with note ID -1. A note-on gets tuning 0 and length 0; a
// note-off gets tuning 0 and the given velocity.
Vst::Event noteEvent (uint16 type, int32 offset, float velocity)
{
    Vst::Event event {};
    event.sampleOffset = offset;
    event.flags = Vst::Event::kIsLive;
    event.type = type;
    if (type == Vst::Event::kNoteOnEvent)
        event.noteOn = { 9, 38, 0.0f, velocity, 0, -1 };
    else
        event.noteOff = { 9, 38, velocity, -1, 0.0f };
    return event;
}

TEST_F (BundleOnAnAudioThread, ProcessNeverTouchesTheHeap)
{
    using namespace Vst::SpeakerArr;
    const BusCase busCases[] {
        { "sidechain off", kStereo, kStereo, false },
        { "mono sidechain", kStereo, kMono, true },
        { "stereo sidechain", kStereo, kStereo, true },
        { "mono out, stereo sidechain", kMono, kStereo, true },
    };
    const double sampleRates[] { 44100.0, 48000.0, 96000.0 };
    // Zero samples with no buses: the host only hands over parameter changes.
    const int32 blockSizes[] { 1, 32, 511, 512, maxBlock, 64, 0 };
    // 4 × 7 = 28 blocks per bus layout and rate, so each size comes up four times. Blocks 6, 13,
    // 20 and 27 carry zero samples.
    constexpr int blockCount = 4 * static_cast<int> (std::size (blockSizes));

    // Every ID is looked up before any block, outside any counting.
    const char* const titles[] { "Tune", "Drive", "Model", "Noise Type", "Burst Count",
                                 "Note Lock", "Locked Note", "Low Cut", "Output", "Snappy" };
    std::vector<Vst::ParamID> ids;
    for (const auto* title : titles)
        ids.push_back (instance->parameterId (title));
    const auto bypass = instance->bypassId();

    // Everything the audio thread touches exists before the first block.
    std::vector<std::vector<float>> outputs (2, std::vector<float> (maxBlock)), sidechain (2, std::vector<float> (maxBlock));
    std::array<float*, 2> outputPointers { outputs[0].data(), outputs[1].data() };
    std::array<float*, 2> sidechainPointers { sidechain[0].data(), sidechain[1].data() };
    // Both buses point at two-channel arrays; numChannels, set per case, decides how many the
    // plug-in reads.
    Vst::AudioBusBuffers inputBus, outputBus;
    inputBus.channelBuffers32 = sidechainPointers.data();
    outputBus.channelBuffers32 = outputPointers.data();
    EventList events, outputEvents;
    ParameterChanges changes, outputChanges;
    Vst::ProcessContext context {};

    for (const auto& bus : busCases)
    {
        for (const double rate : sampleRates)
        {
            SCOPED_TRACE (std::string (bus.what) + " at " + std::to_string (static_cast<int> (rate)) + " Hz");
            auto& component = *instance->component;
            auto& processor = *instance->processor;
            // Bus layout and process setup are changed only while the component is inactive, so
            // each case starts from a stopped instance.
            instance->stop();

            auto inputArrangement = bus.sidechain;
            auto outputArrangement = bus.output;
            // kResultTrue means the plug-in accepted both arrangements as given, and reading them
            // back checks that none was substituted.
            ASSERT_EQ (processor.setBusArrangements (&inputArrangement, 1, &outputArrangement, 1), kResultTrue);
            ASSERT_EQ (component.activateBus (Vst::kAudio, Vst::kInput, 0, bus.sidechainActive), kResultTrue);
            ASSERT_EQ (component.activateBus (Vst::kAudio, Vst::kOutput, 0, true), kResultTrue);
            ASSERT_EQ (component.activateBus (Vst::kEvent, Vst::kInput, 0, true), kResultTrue);
            Vst::SpeakerArrangement applied = 0;
            ASSERT_EQ (processor.getBusArrangement (Vst::kInput, 0, applied), kResultTrue);
            EXPECT_EQ (applied, bus.sidechain);
            ASSERT_EQ (processor.getBusArrangement (Vst::kOutput, 0, applied), kResultTrue);
            EXPECT_EQ (applied, bus.output);

            // The fields are the mode, 32-bit samples, at most maxBlock samples per block, and the
            // case's rate.
            Vst::ProcessSetup setup { Vst::kRealtime, Vst::kSample32, maxBlock, rate };
            ASSERT_EQ (processor.setupProcessing (setup), kResultTrue);
            ASSERT_EQ (component.setActive (true), kResultOk);
            // Each flag is set only after its call succeeds, so if an assertion returns early,
            // stop undoes exactly what was done.
            instance->active = true;
            ASSERT_EQ (processor.setProcessing (true), kResultTrue);
            instance->processing = true;

            inputBus.numChannels = getChannelCount (bus.sidechain);
            outputBus.numChannels = getChannelCount (bus.output);
            // Cleared for every case, so the project and continuous time start again at 0.
            context = {};
            context.state = Vst::ProcessContext::kPlaying | Vst::ProcessContext::kTempoValid | Vst::ProcessContext::kTimeSigValid;
            context.sampleRate = rate;
            context.tempo = 120.0;
            context.timeSigNumerator = context.timeSigDenominator = 4;

            Vst::ProcessData data;
            data.processMode = Vst::kRealtime;
            data.symbolicSampleSize = Vst::kSample32;
            data.inputParameterChanges = &changes;
            data.outputParameterChanges = &outputChanges;
            data.inputEvents = &events;
            data.outputEvents = &outputEvents;
            data.processContext = &context;

            float peak = 0.0f;
            // A fixed seed makes the sidechain noise the same on every run.
            uint32 noise = 12345u;
            std::string blocksThatTouchedTheHeap;
            for (int block = 0; block < blockCount; ++block)
            {
                // What a host does between blocks, uncounted: the block's notes, its parameter
                // changes, the sidechain's input and the user's own edits on the controller.
                const int32 n = blockSizes[static_cast<std::size_t> (block) % std::size (blockSizes)];
                events.clear();
                outputEvents.clear();
                changes.clear();
                outputChanges.clear();

                // Notes follow block % 3. For 0 there is a note-on at n/3, for 1 a note-off at
                // n/2, and for 2 a note-on at 0 and a note-off at n-1. Block 2 (511 samples), for
                // example, gets a note-on at 0 and a note-off at 510, and block 26's velocity is
                // 0.66.
                if (n > 0 && block % 3 != 1)
                {
                    auto noteOn = noteEvent (Vst::Event::kNoteOnEvent, block % 3 == 0 ? n / 3 : 0, static_cast<float> (40 + block) / 100.0f);
                    events.addEvent (noteOn);
                }
                if (n > 0 && block % 3 != 0)
                {
                    auto noteOff = noteEvent (Vst::Event::kNoteOffEvent, block % 3 == 1 ? n / 2 : n - 1, 0.5f);
                    events.addEvent (noteOff);
                }

                // The parameter cycles through the ten titles. For block 5, between is (185 % 101)
                // / 100 = 0.84 at offset 0. On even blocks the same value is also set on the
                // controller, as a user edit.
                int32 index = 0;
                const auto id = ids[static_cast<std::size_t> (block) % ids.size()];
                const auto between = static_cast<double> ((block * 37) % 101) / 100.0;
                if (block % 2 == 0)
                    instance->controller->setParamNormalized (id, between);
                changes.addParameterData (id, index)->addPoint (0, between, index);
                // For block 5 (64 samples), during is (265 % 101) / 100 = 0.63 at offset 32, added
                // to the same queue. ids[8] then gets 0.37 at offset 63.
                if (n > 1)
                {
                    const auto during = static_cast<double> ((block * 53) % 101) / 100.0;
                    changes.addParameterData (id, index)->addPoint (n / 2, during, index);
                    const auto other = ids[static_cast<std::size_t> (block + 3) % ids.size()];
                    changes.addParameterData (other, index)->addPoint (n - 1, 1.0 - during, index);
                }
                if (block == 9 || block == 12) // bypassed for three blocks
                    changes.addParameterData (bypass, index)->addPoint (0, block == 9 ? 1.0 : 0.0, index);

                // Cleared each block, so the peak measures only what this block wrote.
                for (auto& channel : outputs)
                    std::fill (channel.begin(), channel.end(), 0.0f);
                for (auto& channel : sidechain)
                    for (auto& sample : channel)
                    {
                        // The 32-bit state wraps modulo 2^32. The top 24 bits range over 0 to
                        // 16777215, and dividing by 8388608 and subtracting 1 gives a sample in
                        // [-1, 1). The whole buffer is filled whatever n is.
                        noise = noise * 1664525u + 1013904223u;
                        sample = static_cast<float> (noise >> 8) / 8388608.0f - 1.0f;
                    }

                data.numSamples = n;
                // A zero-sample block has no buses, with zero counts and null pointers, and
                // carries only parameter changes.
                data.numInputs = data.numOutputs = n > 0 ? 1 : 0;
                data.inputs = n > 0 ? &inputBus : nullptr;
                data.outputs = n > 0 ? &outputBus : nullptr;

                tresult result = kInternalError;
                // Only process() runs inside the counted lambda; everything above was prepared
                // beforehand.
                const auto calls = heapCallsDuring ([&] { result = processor.process (data); });
                EXPECT_EQ (result, kResultTrue) << "block " << block;
                // Offending blocks are gathered so that one failure message lists them all, with
                // each block's size and count.
                if (calls != 0)
                    blocksThatTouchedTheHeap += "\n  block " + std::to_string (block) + " of " + std::to_string (n)
                                              + " samples: " + std::to_string (calls) + " heap calls";

                // Only active output channels and the n samples of this block count toward the
                // peak.
                for (std::size_t ch = 0; ch < static_cast<std::size_t> (outputBus.numChannels); ++ch)
                    for (std::size_t i = 0; i < static_cast<std::size_t> (n); ++i)
                        peak = std::max (peak, std::abs (outputs[ch][i]));
                // Time advances by the block's length, so zero-sample blocks leave it unchanged.
                context.projectTimeSamples += n;
                context.continousTimeSamples += n;
            }
            EXPECT_TRUE (blocksThatTouchedTheHeap.empty()) << blocksThatTouchedTheHeap;
            // Over the 28 blocks, some output sample must exceed 0.001 in magnitude.
            EXPECT_GT (peak, 0.001f) << "the notes should have sounded";
        }
    }
}

} // namespace
