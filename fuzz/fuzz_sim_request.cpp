// The simulator's side: any request bytes get an RStream reply and the simulator keeps serving.
#include <cstdint>
#include <cstdlib>
#include <fstream>
#include <iterator>
#include <memory>
#include <string>

#include "platform/NamedEvent.h"
#include "platform/ObjectNames.h"
#include "platform/Process.h"
#include "platform/SharedBlock.h"
#include "sim/Reporter.h"
#include "sim/Simulator.h"
#include "sim/faults/FaultPlan.h"
#include "sim/rules/Rules.h"

namespace {

struct World {
    World() {
        platform::SetObjectNamespace("fuzz" + std::to_string(platform::ProcessId()));
        cancel = platform::NamedEvent::Create("Global\\TillgateCancel");
        block = platform::OwnedSharedBlock::Create("Global\\TillgateFileMappingObject", 32768);
        if (!cancel || !block) std::abort();
        cancel->Unlink();  // nothing outside the harness needs the names
        block->Unlink();
        reporter = std::make_unique<tillgate::Reporter>(tillgate::ReportRoad::Shm, *block, faults);
        // The simulator's own default rules, as it reads them at start.
        std::ifstream in(TILLGATE_DEFAULT_RULES, std::ios::binary);
        const std::string text{std::istreambuf_iterator<char>(in), {}};
        std::string error;
        auto defaults = tillgate::ReadRules(text, TILLGATE_DEFAULT_RULES, error);
        if (!defaults) std::abort();
        rules = std::make_unique<tillgate::RuleBook>(defaults);
        simulator = std::make_unique<tillgate::Simulator>(tillgate::Speed::Instant, *cancel,
                                                          *reporter, faults, *rules);
    }
    tillgate::FaultPlan faults;  // empty: every request is served as usual
    std::unique_ptr<tillgate::RuleBook> rules;
    std::unique_ptr<platform::NamedEvent> cancel;
    std::unique_ptr<platform::OwnedSharedBlock> block;
    std::unique_ptr<tillgate::Reporter> reporter;
    std::unique_ptr<tillgate::Simulator> simulator;
};

}  // namespace

// The world is built on the first input and kept for later ones, so a failure may depend on
// requests handled earlier in the same process. Malformed and empty requests are held to the same
// rule as good ones: the reply must contain the opening RStream tag.
extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    static World world;
    const std::string request(reinterpret_cast<const char*>(data), size);
    const tillgate::Outcome outcome = world.simulator->Handle(1, request);
    if (outcome.reply.find("<RStream>") == std::string::npos) std::abort();
    return 0;
}
