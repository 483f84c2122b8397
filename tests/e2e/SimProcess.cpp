#include "SimProcess.h"

#include <fcntl.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <pugixml.hpp>
#include <thread>

#include "KeptLogs.h"
#include "TempDir.h"
#include "bridge/ControlBridge.h"
#include "platform/ControlChannel.h"
#include "platform/ObjectNames.h"

extern char** environ;

namespace {

using namespace std::chrono_literals;

int g_serial = 0;

}  // namespace

void UsePrivateNamespace() {
    const std::string space = "e2e-" + std::to_string(::getpid());
    ::setenv("TILLGATE_NAMESPACE", space.c_str(), 1);
    platform::SetObjectNamespace(space);
    SetControlLibraryPath(TILLGATE_CONTROL_PLUGIN);
}

SimProcess::SimProcess(std::vector<std::string> options) {
    m_outputPath = (std::filesystem::temp_directory_path() /
                    ("tillgate-sim-" + std::to_string(::getpid()) + "-" +
                     std::to_string(m_serial = ++g_serial) + ".out"))
                       .string();
    std::vector<std::string> args = {TILLGATE_SIM, "--namespace", platform::ObjectNamespace(),
                                     "--verbose"};
    args.insert(args.end(), options.begin(), options.end());
    std::vector<char*> argv;
    for (std::string& arg : args) argv.push_back(arg.data());
    argv.push_back(nullptr);
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addopen(&actions, 1, m_outputPath.c_str(),
                                     O_WRONLY | O_CREAT | O_TRUNC, 0600);
    posix_spawn_file_actions_adddup2(&actions, 1, 2);
    if (posix_spawn(&m_pid, TILLGATE_SIM, &actions, nullptr, argv.data(), environ) != 0) {
        m_pid = -1;
    }
    posix_spawn_file_actions_destroy(&actions);
    for (auto end = std::chrono::steady_clock::now() + 10s;
         m_pid > 0 && std::chrono::steady_clock::now() < end; std::this_thread::sleep_for(5ms)) {
        if (Output().find("ready on") != std::string::npos) {
            m_ready = true;
            break;
        }
        if (waitpid(m_pid, nullptr, WNOHANG) == m_pid) {
            m_pid = -1;
            break;
        }
    }
}

SimProcess::~SimProcess() {
    // Stopped as an operator would, so that it removes its objects; killed if it hangs.
    if (m_pid > 0 && Stop(SIGTERM, std::chrono::seconds(5)) < 0) {
        kill(m_pid, SIGKILL);
        waitpid(m_pid, nullptr, 0);
    }
    std::error_code ignored;
    // The simulator's own log is kept beside the test's logs, for the card-number scan.
    if (!KeptLogsDirectory().empty()) {
        const std::filesystem::path kept =
            std::filesystem::path(KeptLogsDirectory()) /
            (KeptLogsName("sim") + "-" + std::to_string(m_serial) + ".out");
        std::filesystem::create_directories(kept.parent_path(), ignored);
        std::filesystem::copy_file(m_outputPath, kept,
                                   std::filesystem::copy_options::overwrite_existing, ignored);
    }
    std::filesystem::remove(m_outputPath, ignored);
}

int SimProcess::Stop(int signal, std::chrono::milliseconds limit) {
    if (m_pid <= 0) return -1;
    kill(m_pid, signal);
    for (auto end = std::chrono::steady_clock::now() + limit;
         std::chrono::steady_clock::now() < end; std::this_thread::sleep_for(5ms)) {
        int status = 0;
        if (waitpid(m_pid, &status, WNOHANG) == m_pid) {
            m_pid = -1;
            return WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
        }
    }
    return -1;
}

std::string SimProcess::Output() const {
    std::ifstream in(m_outputPath, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), {});
}

std::string SendThroughControl(const std::string& request) {
    ControlCall call;
    call.request = request;
    ControlThreadProc(call);
    return call.reply;
}

std::string ReplyValue(const std::string& reply, const std::string& name) {
    pugi::xml_document doc;
    if (!doc.load_string(reply.c_str())) return {};
    return doc.select_node(("//" + name).c_str()).node().child_value();
}

bool ReplyHas(const std::string& reply, const std::string& name) {
    pugi::xml_document doc;
    return doc.load_string(reply.c_str()) && doc.select_node(("//" + name).c_str());
}

std::string DirectiveRequest(const std::string& body) {
    return "<?xml version=\"1.0\"?>\r\n<TStream>\r\n\t<Transaction>\r\n" + body +
           "\t</Transaction>\r\n</TStream>\r\n";
}

std::string AdminRequest(const std::string& tranCode, const std::string& extra) {
    return "<?xml version=\"1.0\"?>\r\n<TStream>\r\n\t<Admin>\r\n\t\t<MerchantID></MerchantID>\r\n"
           "\t\t<UserTrace>tester</UserTrace>\r\n"
           "\t<POSPackageID>EMVTillbridgeClient:1.27</POSPackageID>\r\n"
           "\t\t<TranType>Administrative</TranType>\r\n\t\t<TranCode>" +
           tranCode + "</TranCode>\r\n\t\t<SequenceNo>0010010010</SequenceNo>\r\n" + extra +
           "\t</Admin>\r\n</TStream>\r\n";
}

std::string AuthorizationRequest(const std::string& purchase, const std::string& extra) {
    return DirectiveRequest(
        "\t\t<Directive>Authorization</Directive>\r\n"
        "\t\t<InvoiceNo>2</InvoiceNo>\r\n\t\t<RefNo>1</RefNo>\r\n"
        "\t\t<Amount>\r\n\t\t\t<Purchase>" +
        purchase + "</Purchase>\r\n\t\t</Amount>\r\n" + extra);
}

std::string VoidRequest(const std::string& code, const std::string& recordNo) {
    return "<?xml version=\"1.0\"?>\r\n<TStream>\r\n\t<Transaction>\r\n"
           "\t\t<MerchantID></MerchantID>\r\n\t\t<TranType>Credit</TranType>\r\n\t\t<TranCode>" +
           code +
           "</TranCode>\r\n\t\t<Amount>\r\n\t\t\t<Purchase>0.00</Purchase>\r\n"
           "\t\t</Amount>\r\n\t\t<SequenceNo>0010010010</SequenceNo>\r\n\t\t<RecordNo>" +
           recordNo +
           "</RecordNo>\r\n\t\t<Frequency>OneTime</Frequency>\r\n"
           "\t</Transaction>\r\n</TStream>\r\n";
}
