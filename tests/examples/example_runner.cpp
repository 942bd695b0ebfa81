// Runs an example program against the scripted fake device and checks it.
//
// Usage: example_runner <expectations file> <program> [arguments...]
//
// The runner plays a Kinlet device on a pseudo-terminal and starts the
// program with the terminal's path added as its last argument. The device
// answers every handshake (firmware 4.5.3, status Active) and, once the
// first handshake request has come, sends three events:
//   HeartBeat: status Active, enabled, USB connected;
//   RegisteredEntity: id 4242, extra text "desk lamp";
//   Error: QueueFull, message "overheat", extra text "fan stalled";
// then two records of the sensor module "thermo": "21.5 C" and "21.7 C".
// The program must end with status 0 within 60 s, print the expectation
// file's "stdout:" lines in order, and send its "command:" lines in order
// (other lines and commands may come between them). See
// kinlet_c_example.expected for the format.
#include <fcntl.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <iostream>
#include <optional>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "device/event_header.h"
#include "device/id_creator.h"
#include "support/fake_device.h"
#include "support/handshake_answer.h"
#include "support/pseudo_terminal.h"
#include "transport/transmission_header.h"

namespace {

using vetra::test::Bytes;
using vetra::test::FakeDevice;
namespace Eventing = vetra::internal::Eventing;

struct Expectations {
    std::vector<std::string> lines;
    std::vector<Bytes> commands;
};

// "01 02 id(desk) FF": hex bytes and the ids of names.
std::optional<Bytes> parseCommand(const std::string& text) {
    Bytes bytes;
    std::istringstream in(text);
    std::string token;
    while (in >> token) {
        if (token.rfind("id(", 0) == 0 && token.back() == ')') {
            const uint16_t id = vetra::internal::IDCreator::createId(
                std::string_view(token).substr(3, token.size() - 4));
            bytes.push_back(static_cast<uint8_t>(id & 0xFF));
            bytes.push_back(static_cast<uint8_t>(id >> 8));
            continue;
        }
        char* end = nullptr;
        const unsigned long value = std::strtoul(token.c_str(), &end, 16);
        if (token.size() != 2 || *end != '\0' || value > 0xFF) {
            return std::nullopt;
        }
        bytes.push_back(static_cast<uint8_t>(value));
    }
    return bytes;
}

std::optional<Expectations> readExpectations(const char* path) {
    std::ifstream file(path);
    if (!file) {
        std::cerr << "cannot read " << path << "\n";
        return std::nullopt;
    }
    Expectations expected;
    std::string line;
    while (std::getline(file, line)) {
        if (line.empty() || line[0] == '#') {
            continue;
        }
        if (line.rfind("stdout: ", 0) == 0) {
            expected.lines.push_back(line.substr(8));
        } else if (line.rfind("command: ", 0) == 0) {
            const auto command = parseCommand(line.substr(9));
            if (!command) {
                std::cerr << "bad command line: " << line << "\n";
                return std::nullopt;
            }
            expected.commands.push_back(*command);
        } else {
            std::cerr << "bad expectation line: " << line << "\n";
            return std::nullopt;
        }
    }
    return expected;
}

void sendScript(FakeDevice& device) {
    Eventing::EventHeader heartbeat{};
    heartbeat.type = Eventing::EventType::HeartBeat;
    heartbeat.data.heartBeat.status = Eventing::Status::Active;
    heartbeat.data.heartBeat.enabled = 1;
    heartbeat.data.heartBeat.connectedUSB = 1;
    device.sendEvent(heartbeat);

    Eventing::EventHeader entity{};
    entity.type = Eventing::EventType::RegisteredEntity;
    entity.data.registeredEntity.id = 4242;
    const std::string lamp = "desk lamp";
    device.sendEvent(entity, Bytes(lamp.begin(), lamp.end()));

    Eventing::EventHeader error{};
    error.type = Eventing::EventType::Error;
    error.data.error.type = Eventing::ErrorType::QueueFull;
    std::memcpy(error.data.error.message, "overheat", 8);
    const std::string fan = "fan stalled";
    device.sendEvent(error, Bytes(fan.begin(), fan.end()));

    const uint16_t thermo = vetra::internal::IDCreator::createId(std::string_view("thermo"));
    for (const std::string reading : {"21.5 C", "21.7 C"}) {
        device.sendModuleData(thermo, Bytes(reading.begin(), reading.end()));
    }
}

// Whether every expected item appears in seen, in order.
template <typename T>
bool inOrder(const std::vector<T>& expected, const std::vector<T>& seen) {
    std::size_t next = 0;
    for (const T& item : seen) {
        if (next < expected.size() && item == expected[next]) {
            ++next;
        }
    }
    return next == expected.size();
}

std::string hex(const Bytes& bytes) {
    std::string out;
    char byte[4];
    for (uint8_t b : bytes) {
        std::snprintf(byte, sizeof byte, "%02X ", b);
        out += byte;
    }
    return out;
}

}  // namespace

int main(int argc, char** argv) {
    if (argc < 3) {
        std::cerr << "usage: example_runner <expectations file> <program> [arguments...]\n";
        return 2;
    }
    const auto expected = readExpectations(argv[1]);
    if (!expected) {
        return 2;
    }

    vetra::test::PseudoTerminal pty;
    FakeDevice device{FakeDevice::OnDescriptor{pty.masterFd()}};
    vetra::test::answerHandshakes(device);

    int output[2];
    if (::pipe(output) != 0) {
        std::perror("pipe");
        return 2;
    }
    std::vector<char*> args(argv + 2, argv + argc);
    args.push_back(const_cast<char*>(pty.slavePath().c_str()));
    args.push_back(nullptr);
    const pid_t child = ::fork();
    if (child < 0) {
        std::perror("fork");
        return 2;
    }
    if (child == 0) {
        ::dup2(output[1], STDOUT_FILENO);
        ::close(output[0]);
        ::close(output[1]);
        ::execvp(args[0], args.data());
        std::perror("exec");
        ::_exit(127);
    }
    ::close(output[1]);
    std::string printed;
    std::thread reader([&] {
        char buffer[512];
        ssize_t n;
        while ((n = ::read(output[0], buffer, sizeof buffer)) > 0) {
            printed.append(buffer, static_cast<std::size_t>(n));
        }
    });

    int status = 0;
    bool ended = false;
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(60);
    // The script starts with the first handshake, unless the program ends
    // without one.
    while (!ended && std::chrono::steady_clock::now() < deadline) {
        if (device.nextRequest(std::chrono::milliseconds(100))) {
            sendScript(device);
            break;
        }
        ended = ::waitpid(child, &status, WNOHANG) != 0;
    }
    while (!ended && ::waitpid(child, &status, WNOHANG) == 0) {
        if (std::chrono::steady_clock::now() > deadline) {
            std::cerr << "the program did not end in time\n";
            ::kill(child, SIGKILL);
            ::waitpid(child, &status, 0);
            break;
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    reader.join();
    ::close(output[0]);

    std::vector<std::string> lines;
    std::istringstream in(printed);
    for (std::string line; std::getline(in, line);) {
        lines.push_back(line);
    }
    std::vector<Bytes> commands;
    while (const auto t =
               device.nextTransmission(vetra::internal::Transmission::TransmissionType::Command,
                                       std::chrono::milliseconds(0))) {
        commands.push_back(t->payload);
    }

    bool ok = true;
    if (!WIFEXITED(status) || WEXITSTATUS(status) != 0) {
        std::cerr << "the program ended with status " << status << "\n";
        ok = false;
    }
    if (!inOrder(expected->lines, lines)) {
        std::cerr << "the program did not print the expected lines\n";
        ok = false;
    }
    if (!inOrder(expected->commands, commands)) {
        std::cerr << "the device did not receive the expected commands\n";
        ok = false;
    }
    if (device.wireErrors() != 0) {
        std::cerr << "wire errors: " << device.lastWireError() << "\n";
        ok = false;
    }
    std::cout << "--- the program printed:\n" << printed << "--- the device received:\n";
    for (const Bytes& command : commands) {
        std::cout << "command: " << hex(command) << "\n";
    }
    std::cout << (ok ? "PASSED" : "FAILED") << "\n";
    return ok ? 0 : 1;
}
