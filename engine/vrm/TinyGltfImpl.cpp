// The one translation unit that holds tinygltf's implementation (see CMakeLists.txt for why it is not the .so).
#include <fstream>  // the writer uses it even without file access

#define TINYGLTF_IMPLEMENTATION
#include <tiny_gltf.h>
