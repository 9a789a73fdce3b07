#pragma once

namespace engine::detail {

// Registers the built-in programs with Shader::Register (called once, by the first Shader::Find).
void RegisterBuiltinShaders();

}  // namespace engine::detail
