// A first C++ program for a Kinlet device: connect, light a zone, run an
// animation and a scrolling text, read a sensor module's data and the
// device's events, disconnect.
//
// Usage: kinlet_cpp_example <serial port>, for example /dev/ttyACM0.
#include <chrono>
#include <cstdio>
#include <exception>
#include <iostream>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "vetra/event_manager.hpp"
#include "vetra/kinlet.hpp"

int main(int argc, char** argv) {
    if (argc < 2) {
        std::cerr << "usage: " << argv[0] << " <serial port>\n";
        return 2;
    }
    try {
        vetra::device::Kinlet kinlet;

        // Events arrive on the library's reader thread: keep the handler
        // short and hand the work over.
        std::mutex mutex;
        std::vector<std::string> events;
        vetra::managers::EventManager eventManager(kinlet.GetCBasePtr());
        eventManager.AddEventHandler([&](const vetra_event& event) {
            char line[256];
            vetra_snprintf_event(line, sizeof line, &event);
            std::lock_guard<std::mutex> lock(mutex);
            events.emplace_back(line);
        });

        // Checks the device's firmware in a handshake; waits up to 5 s.
        const vetra_error result = kinlet.Connect(argv[1]);
        if (result != VETRA_OK) {
            std::cerr << "Cannot connect: " << Vetra_ErrorString(result) << "\n";
            return 1;
        }
        std::cout << "Connected." << std::endl;

        kinlet.SetColor("desk", {255, 96, 0});
        // Builders start with the animation's own colour and speed.
        kinlet.SetAnimation(vetra::led::Animation::Comet).ForZone("shelf").WithDelay(40u).execute();
        kinlet.SetText("Hello").ForGroup("signs").WithColor({0, 255, 0}).RunOnce(true);
        std::cout << "Commands sent." << std::endl;

        // Module data waits in the device until polled; asking for a module
        // once registers it.
        std::vector<uint8_t> reading;
        kinlet.GetLatestModuleData("thermo", reading);
        int readings = 0;
        for (int i = 0; i < 40 && readings < 2; ++i) {
            kinlet.PollModules();
            while (kinlet.GetLatestModuleData("thermo", reading) == VETRA_OK) {
                std::cout << "thermo: " << std::string(reading.begin(), reading.end()) << std::endl;
                ++readings;
            }
            std::this_thread::sleep_for(std::chrono::milliseconds(50));
        }

        {
            std::lock_guard<std::mutex> lock(mutex);
            for (const std::string& line : events) {
                std::cout << line << std::endl;
            }
        }

        kinlet.Disconnect();
        std::cout << "Disconnected." << std::endl;
    } catch (const std::exception& error) {
        std::cerr << "Error: " << error.what() << "\n";
        return 1;
    }
    return 0;
}
