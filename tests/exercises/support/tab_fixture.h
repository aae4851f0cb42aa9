#pragma once
// What the window-free tests of the exercise tabs stand on: a home and a
// registry of their own, an application under the test's name, a folder
// for the exercise files and a screen link that does nothing.
#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "core/config/context.h"
#include "exercises/exercise_base.h"
#include "platform/afx/afx.h"
#include "platform/registry/registry.h"
#include "tests/support/temp_folder.h"

namespace kestrova::test {

class NullScreenLink : public ExerciseScreenLink {
public:
    void EnableNextExercise(BOOL) override {}
    void ShowRecoPad(BOOL, CTypeBase*) override {}
    CChrono* GetChrono() override { return nullptr; }
};

class TabFixture : public ::testing::Test {
protected:
    explicit TabFixture(const char* appName) : appName_(appName) {}

    void SetUp() override {
        home_ = std::make_unique<TempHome>();
        registry_reset_for_tests();
        app_ = std::make_unique<CWinApp>(appName_);
        app_->SetRegistryKey("Kestrova");
    }
    void TearDown() override {
        app_.reset();
        registry_reset_for_tests();
        home_.reset();
    }

    // A tab of type T set to the exercise file written at name (inside the
    // folder) with body.
    template <class T>
    std::unique_ptr<T> OpenTab(const std::string& name, const std::string& body) {
        auto view = std::make_unique<T>();
        view->SetScreenLink(&link_);
        CContexteExercice context;
        context.m_strExercisePath = folder_.write(name, body).string().c_str();
        view->SetContext(&context);
        return view;
    }

    std::unique_ptr<TempHome> home_;
    std::unique_ptr<CWinApp> app_;
    TempFolder folder_;
    NullScreenLink link_;

private:
    const char* appName_;
};

}  // namespace kestrova::test
