#pragma once
// A controller over the in-process test engine, in its own temporary home. Every test ends by
// checking that the engine never held a position other than the one the controller believed.

#include "controller/game_controller.h"
#include "game_controller_test_seam.h"
#include "run_task.h"
#include "temp_home.h"
#include "test_engine.h"

#include <gtest/gtest.h>

#include <memory>
#include <type_traits>

// Waits (with the event loop running) until the condition holds.
using testsupport::waitFor;

class ControllerTest : public ::testing::Test {
protected:
    void SetUp() override { makeController(); }

    void TearDown() override
    {
        if (c)
            checkEngineInStep();
        EXPECT_TRUE(hub.violations.isEmpty()) << hub.violations.join('\n').toStdString();
        c.reset();
        hub.controller = nullptr;
    }

    void makeController()
    {
        c = std::make_unique<GameController>(hub.factory());
        hub.controller = c.get();
        notifications = 0;
        QObject::connect(c.get(), &GameController::changed, [this] { ++notifications; });
    }

    // The controller's claim about the engine, checked now.
    void checkEngineInStep() { hub.checkBelief(QStringLiteral("after the step")); }

    // Installs one of the screen's hooks, or replaces one of the services, keeping the others.
    template <typename F>
    void setHook(F GameController::Hooks::*hook, std::type_identity_t<F> f)
    {
        GameController::Hooks hooks = c->hooks();
        hooks.*hook = std::move(f);
        c->setHooks(std::move(hooks));
    }
    template <typename F>
    void setService(F GameController::Services::*service, std::type_identity_t<F> f)
    {
        GameController::Services services = c->services();
        services.*service = std::move(f);
        GameControllerTestSeam::setServices(*c, std::move(services));
    }

    void run(QCoro::Task<> task) { testsupport::runTask(std::move(task)); }
    bool play(int x, int y) { return testsupport::runTask(c->humanPlay(Point{x, y})); }
    testsupport::TestEngine &engine() { return *hub.current(); }

    testsupport::TempHome home;
    testsupport::TestEngineHub hub;
    std::unique_ptr<GameController> c;
    int notifications = 0;
};
