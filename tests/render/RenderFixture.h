// A renderer initialised on a recording device, in a temporary working
// directory with the trace log on. Each test program run starts the
// renderer singleton afresh (ctest runs every test in its own process).
#pragma once

#include <gtest/gtest.h>

#include <sstream>
#include <string>
#include <vector>

#include "../support/TempDir.h"
#include "core/TraceLog.h"
#include "platform/RecordingDevice.h"
#include "render/VorelDXRenderer.h"

class RenderFixture : public ::testing::Test {
protected:
    // Override to adjust the system before the renderer initialises.
    virtual void Configure(platform::RecordingSystem&) {}

    void SetUp() override {
        ASSERT_TRUE(dir.Ok());
        InitTrace();
        system = new platform::RecordingSystem();
        Configure(*system);
        platform::UseRecordingSystem(system);
        renderer = GetDXRenderer();
        ASSERT_TRUE(renderer->Initialise(nullptr, 800, 600, false, false));
        device = system->LastDevice();
        ASSERT_NE(device, nullptr);
        device->ClearCalls();
    }

    void TearDown() override {
        platform::UseRecordingSystem(nullptr);
        system->Release();
    }

    static std::vector<std::string> Lines(const std::string& file) {
        std::vector<std::string> lines;
        std::istringstream in(TempDir::ReadAll(file));
        for (std::string line; std::getline(in, line);) lines.push_back(line);
        return lines;
    }
    static int CountLines(const std::string& file, const std::string& text) {
        int n = 0;
        for (const std::string& line : Lines(file))
            if (line == text) ++n;
        return n;
    }

    uint32_t RenderState(platform::RenderState state) {
        uint32_t value = 0xDEADBEEF;
        device->GetRenderState(state, &value);
        return value;
    }
    uint32_t StageState(uint32_t stage, platform::StageState state) {
        uint32_t value = 0xDEADBEEF;
        device->GetTextureStageState(stage, state, &value);
        return value;
    }

    TempDir dir;
    platform::RecordingSystem* system = nullptr;
    platform::RecordingDevice* device = nullptr;
    VorelDXRenderer* renderer = nullptr;
};
