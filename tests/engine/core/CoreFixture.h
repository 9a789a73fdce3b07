#pragma once

#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "engine/core/Core.h"

// Every test starts from an empty scene, a zero clock and the default random source.
class CoreTest : public ::testing::Test {
 protected:
  void SetUp() override {
    engine::PlayerLoop::Reset();
    journal.clear();
  }
  void TearDown() override { engine::PlayerLoop::Reset(); }

 public:
  static std::vector<std::string> journal;
};

// Writes every hook it receives to the journal as "<tag>.<hook>".
class Recorder : public engine::Behaviour {
 public:
  explicit Recorder(std::string t = "r") : tag(std::move(t)) {}
  std::string tag;
  void Awake() override { Note("Awake"); }
  void OnEnable() override { Note("OnEnable"); }
  void Start() override { Note("Start"); }
  void Update() override { Note("Update"); }
  void LateUpdate() override { Note("LateUpdate"); }
  void OnDisable() override { Note("OnDisable"); }
  void OnDestroy() override { Note("OnDestroy"); }
  void OnApplicationQuit() override { Note("Quit"); }
  void Note(const char* hook) { CoreTest::journal.push_back(tag + "." + hook); }
};
