#pragma once

#include <memory>
#include <string>

#include "engine/render/Texture2D.h"
#include "engine/tasks/CancellationToken.h"
#include "engine/tasks/Task.h"

namespace quillora {

// A picture fetched over HTTP and decoded into a texture: engine/net hands over bytes only.
class WebTexture {
 public:
  // GET of a PNG or JPEG (at most 32 MiB), decoded on the main thread; `readable` keeps the CPU copy. Faults with
  // engine::net::HttpException for a failed request or bytes that are no picture.
  static engine::Task<std::shared_ptr<engine::Texture2D>> GetAsync(std::string url, bool readable = false,
                                                                   engine::CancellationToken cancel = {});
};

}  // namespace quillora
