/*
 * Accepts connections on one thread and serves each on a thread of its own. Run waits on the stop
 * handle, the listener and the exit event. Serve reads one frame, tries it as a fault command and
 * then as a rules command, and otherwise hands it to the simulator, logs the outcome and lets
 * Deliver send the reply the way the request's fault has it. A serving thread marks its connection
 * done as its last step, and Reap later joins the thread and erases the entry.
 */
#include "Server.h"

#include <chrono>
#include <ctime>
#include <exception>
#include <optional>

#include "Reply.h"
#include "Simulator.h"
#include "platform/LocalTime.h"
#include "sim/faults/FaultPlan.h"
#include "sim/rules/Rules.h"

namespace tillgate {
namespace {

std::string Clock() { return platform::TimeOfDayText(platform::LocalTimeNow()); }

}  // namespace

Server::Server(Simulator& simulator, platform::ControlListener& listener, FaultPlan& faults,
               RuleBook& rules, std::FILE* verbose)
    : m_simulator(simulator),
      m_listener(listener),
      m_faults(faults),
      m_rules(rules),
      m_verbose(verbose) {
    // A request's fault is logged with its request; the others when they fire.
    if (m_verbose != nullptr) {
        // The callback keeps a pointer to this server, which is why the destructor takes it off
        // again before anything else.
        m_faults.OnFired([this](const Fault& fault) {
            if (fault.target != FaultTarget::Request) Note("! fault " + fault.spec);
        });
    }
}

Server::~Server() {
    m_faults.OnFired({});
    // Destroying a std::thread that is still joinable ends the process, so each one left in the
    // list is joined first.
    Reap(true);
}

void Server::Run(platform::WaitHandle stop) {
    const platform::WaitHandle handles[] = {stop, m_listener.Handle(), m_exitRequested.Handle()};
    for (;;) {
        // The result is an index into handles. The limit of 1000 brings the loop round even when
        // nobody connects, so that finished connections are still reaped.
        const int ready = platform::WaitForAny(handles, 1000);
        // The event is tested as well as the index, so an exit request wins even when the wait
        // reported another handle or ran out.
        if (ready == 2 || m_exitRequested.IsSet()) {
            // The name goes first: a client that sees the request in flight break is refused
            // from then on, never taken by the ending process, whose descriptors close in no
            // set order.
            m_listener.Close();
            std::_Exit(kFaultExitStatus);
        }
        Reap(false);
        // A failed wait ends the server as a stop does; a wait that merely ran out falls to the
        // next line and starts over.
        if (ready == 0 || ready == platform::kWaitFailed) break;
        if (ready != 1) continue;
        while (auto channel = m_listener.Accept()) {
            // Connections that finished since the Reap above still count here until the loop comes
            // round again. With 64 entries in the list, the next caller gets the busy reply on
            // this thread and its channel is dropped.
            if (static_cast<int>(m_connections.size()) >= kMaxConnections) {
                channel->WriteFrame(SimpleReply(kOriginServer, code::kBusy, "Error",
                                                "Tillgate busy - too many connections"));
                continue;
            }
            // The thread keeps a reference to its entry. That works because a std::list leaves its
            // elements in place when others are added or erased; a vector would move them. The
            // channel is set before the thread starts, as Serve uses it at once.
            Connection& connection = m_connections.emplace_back();
            connection.channel = std::move(channel);
            connection.thread = std::thread([this, &connection] { Serve(connection); });
        }
    }
    // Requests in progress end their waits; connections still reading see their peer close.
    m_simulator.Stop();
    // Only the reading side is shut, so a request already being handled can still write its reply
    // before Reap joins its thread.
    for (Connection& connection : m_connections) connection.channel->ShutdownRead();
    Reap(true);
}

void Server::Reap(bool all) {
    for (auto it = m_connections.begin(); it != m_connections.end();) {
        // A set done flag means the thread has nothing left to do but return, so the join hardly
        // waits. With all set, the join waits for as long as the connection takes.
        if (all || it->done.load()) {
            it->thread.join();
            it = m_connections.erase(it);
        } else {
            ++it;
        }
    }
}

void Server::Serve(Connection& connection) {
    platform::ControlConnection& channel = *connection.channel;
    const int pad = channel.PeerProcess();
    std::string request;
    std::string reply;
    switch (channel.ReadFrame(request, kRequestTimeoutMs)) {
        case platform::ControlConnection::ReadResult::Frame: {
            std::vector<std::string> lines;
            // A frame taken as a command, here or just below, never gets to Handle, so it uses up
            // no request fault and leaves no request lines in the log.
            if (ReadFaultCommandFrame(request, lines)) {
                channel.WriteFrame(FaultAnswerFrame(Command(lines)));
                break;
            }
            if (const auto rules = ReadRulesCommandFrame(request)) {
                channel.WriteFrame(FaultAnswerFrame(LoadRules(*rules)));
                break;
            }
            Outcome outcome;
            try {
                // If Handle throws, nothing is assigned, so outcome still has no fault and Deliver
                // sends the error reply below as it is, even when the plan had picked a fault for
                // this request.
                outcome = m_simulator.Handle(pad, request);
            } catch (const std::exception&) {
                // Out of memory or the like: this request fails, the simulator goes on.
                outcome.command = "(failed)";
                outcome.status = "Error";
                outcome.text = "Tillgate could not handle the request";
                outcome.reply =
                    SimpleReply(kOriginServer, code::kMalformed, outcome.status, outcome.text);
            }
            // Both lines are logged before Deliver, because Deliver may wait for a late reply and
            // does not return at all from an Exit fault.
            Log(pad, outcome, true);
            Log(pad, outcome, false);
            Deliver(channel, outcome);
            break;
        }
        case platform::ControlConnection::ReadResult::Oversize:
            // The announced bytes are never read: the reply goes out and the connection closes.
            reply = SimpleReply(kOriginServer, code::kTooLarge, "Error",
                                "Request too large - the limit is " +
                                    std::to_string(platform::kMaxControlFrameBytes) + " bytes");
            break;
        case platform::ControlConnection::ReadResult::Truncated:
            reply = SimpleReply(kOriginServer, code::kMalformed, "Error",
                                "Request cut short - the frame ended early");
            break;
        case platform::ControlConnection::ReadResult::TimedOut:
            reply = SimpleReply(kOriginServer, code::kMalformed, "Error",
                                "Request incomplete - no whole frame in time");
            break;
        default:
            break;  // closed or failed: nobody to answer
    }
    // Only the broken-frame cases set reply. The Frame case has sent its own answer by now, and a
    // closed or failed connection gets none.
    if (!reply.empty()) {
        if (request.empty()) {
            Outcome broken;
            broken.command = "(broken frame)";
            broken.status = "Error";
            broken.text = "the frame could not be read";
            Log(pad, broken, true);
            Log(pad, broken, false);
        }
        channel.WriteFrame(reply);
    }
    // This has to stay the last use of connection: once the flag is set, the accept thread may
    // join this thread and erase the entry.
    connection.done = true;
}

void Server::Deliver(platform::ControlConnection& channel, const Outcome& outcome) {
    if (!outcome.fault) {
        channel.WriteFrame(outcome.reply);
        return;
    }
    switch (outcome.fault->kind) {
        case FaultKind::Late:
            m_simulator.Delay(static_cast<int>(outcome.fault->amount));
            channel.WriteFrame(outcome.reply);
            return;
        // A reply of 301 bytes goes out as a frame of its first 150.
        case FaultKind::Cut:
            // Half of it: the root element is never closed, so it is never well-formed.
            channel.WriteFrame(std::string_view(outcome.reply).substr(0, outcome.reply.size() / 2));
            return;
        case FaultKind::NotXml:
            channel.WriteFrame(kNotXmlReply);
            return;
        case FaultKind::Empty:
            channel.WriteFrame({});
            return;
        case FaultKind::Twice:
            // The control reads one reply per connection; the second goes nowhere else.
            channel.WriteFrame(outcome.reply);
            channel.WriteFrame(outcome.reply);
            return;
        case FaultKind::Hangup:
            // No frame is written; the control sees the stream end where its reply should have
            // begun.
            channel.ShutdownWrite();
            return;
        case FaultKind::Exit:
            // As a crash would: nothing is removed, no reply is sent, every connection closes.
            std::fprintf(stderr, "tillgate-sim: ended by the fault plan (%s) during %s\n",
                         outcome.fault->spec.c_str(),
                         outcome.command.empty() ? "a request" : outcome.command.c_str());
            // The accept thread leaves through std::_Exit, which runs no destructors and need not
            // flush stdio buffers, so the streams are flushed here, before the event is set.
            std::fflush(nullptr);
            // The accept thread ends the process; this connection stays open until then.
            m_exitRequested.Set();
            for (;;) std::this_thread::sleep_for(std::chrono::seconds(60));
        default:  // a hang was played by the simulator; its reply goes out as it is
            channel.WriteFrame(outcome.reply);
            return;
    }
}

FaultCommandAnswer Server::Command(const std::vector<std::string>& lines) {
    // The lines are parsed into this list before the plan is touched: "clear" followed by a line
    // that does not parse is refused as a whole, and the old rules stay. The changes are then
    // applied one call at a time, so a request on another thread may meet the plan between two of
    // them.
    std::vector<std::optional<FaultSpec>> changes;  // nothing for "clear"
    for (const std::string& line : lines) {
        if (line == kClearFaults) {
            changes.emplace_back();
            continue;
        }
        std::string why;
        auto spec = ParseFaultSpec(line, why);
        if (!spec) {
            Note("fault command refused: " + why);
            return {false, why};
        }
        changes.push_back(std::move(spec));
    }
    for (auto& change : changes) {
        if (change) {
            m_faults.Add(std::move(*change));
        } else {
            m_faults.Clear();
        }
    }
    // The same rules are joined twice: by line breaks for the answer frame, and by "; " so that
    // the log entry stays on one line.
    std::string rules, shown;
    for (const std::string& rule : m_faults.Rules()) {
        rules += (rules.empty() ? "" : "\n") + rule;
        shown += (shown.empty() ? "" : "; ") + rule;
    }
    Note("fault plan: " + (shown.empty() ? std::string("(none)") : shown));
    return {true, rules};
}

FaultCommandAnswer Server::LoadRules(const RulesCommand& command) {
    // An empty source is the sign to go back to the default rules; the command's text is not
    // looked at then.
    if (command.source.empty()) {
        m_rules.Load(nullptr);
        Note("rules: the default rules alone");
        return {true, "the default rules alone"};
    }
    std::string why;
    auto rules = ReadRules(command.text, command.source, why);
    if (!rules) {
        Note("rules refused: " + why);
        return {false, why};
    }
    // Built before the move below, which leaves nothing in rules to count.
    const std::string loaded = command.source + ": " + std::to_string(rules->Rules().size()) +
                               " rule(s) over the default rules";
    m_rules.Load(std::move(rules));
    Note("rules " + loaded);
    return {true, loaded};
}

void Server::Note(const std::string& text) {
    if (m_verbose == nullptr) return;
    // The time is read under the lock, so entries go out in the order their times were taken.
    std::lock_guard<std::mutex> lock(m_logLock);
    std::fprintf(m_verbose, "%s %s\n", Clock().c_str(), text.c_str());
    std::fflush(m_verbose);
}

void Server::Log(int pad, const Outcome& outcome, bool request) {
    if (m_verbose == nullptr) return;
    // One lock covers the request line and its details, so no other pad's lines come between them.
    // The reply line is a separate call and may follow later; the pad number ties the two
    // together.
    std::lock_guard<std::mutex> lock(m_logLock);
    const std::string now = Clock();
    if (request) {
        std::fprintf(m_verbose, "%s pad %d > %s\n", now.c_str(), pad,
                     outcome.command.empty() ? "(no command)" : outcome.command.c_str());
        for (const std::string& name : outcome.ignoredElements) {
            std::fprintf(m_verbose, "%s pad %d   ignored unknown element <%s>\n", now.c_str(), pad,
                         name.c_str());
        }
        if (outcome.fault) {
            std::fprintf(m_verbose, "%s pad %d ! fault %s\n", now.c_str(), pad,
                         outcome.fault->spec.c_str());
        }
        for (const std::string& note : outcome.notes) {
            std::fprintf(m_verbose, "%s pad %d   %s\n", now.c_str(), pad, note.c_str());
        }
    } else {
        std::fprintf(m_verbose, "%s pad %d < %s: %s\n", now.c_str(), pad, outcome.status.c_str(),
                     outcome.text.c_str());
    }
    std::fflush(m_verbose);
}

}  // namespace tillgate
