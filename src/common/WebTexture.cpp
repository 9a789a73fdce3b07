/*
 * Downloads the bytes, then decodes them into a new texture; a failure in either step reaches
 * whoever awaits the task.
 */
#include "src/common/WebTexture.h"

#include <vector>

#include "engine/net/HttpClient.h"

namespace quillora {

engine::Task<std::shared_ptr<engine::Texture2D>> WebTexture::GetAsync(std::string url, bool readable,
                                                                      engine::CancellationToken cancel) {
  std::vector<uint8_t> bytes =
      co_await engine::net::HttpClient::GetBytesAsync(std::move(url), {}, std::move(cancel), size_t{32} << 20);
  // The 2 by 2 size is provisional: LoadImage resizes the texture to the picture. Its flag asks
  // whether to drop the CPU copy, hence the negated readable.
  auto texture = engine::Texture2D::Create(2, 2);
  if (!texture || !texture->LoadImage(bytes, !readable))
    throw engine::net::HttpException("the response is not a PNG or JPEG image", engine::net::HttpErrorKind::None, 200);
  co_return texture;
}

}  // namespace quillora
