/*
 * Records rendering commands as plain data instead of issuing them: a recording method fills in a
 * new Command, tags it with its Kind and appends it to the list. No GL call is made here, so
 * recording needs no context. The order of the calls is the order of the list, so a temporary has
 * to be requested before the commands that use it.
 */
#include "engine/render/CommandBuffer.h"

#include "engine/render/Material.h"
#include "engine/render/Mesh.h"

namespace engine {

std::shared_ptr<CommandBuffer> CommandBuffer::Create(std::string n) {
  // The constructor is private, so std::make_shared could not call it; a member function can use
  // new.
  std::shared_ptr<CommandBuffer> cb(new CommandBuffer());
  cb->name = std::move(n);
  return cb;
}

void CommandBuffer::Blit(const RenderTargetIdentifier& source, const RenderTargetIdentifier& dest,
                         std::shared_ptr<Material> material, int pass) {
  // The braces matter: kind has no default of its own, while the other fields fall back to the
  // defaults declared in Command.
  Command c{};
  c.kind = Kind::Blit;
  c.source = source;
  c.dest = dest;
  c.material = std::move(material);
  c.pass = pass;
  commands_.push_back(std::move(c));
}

// Negative sizes are stored as given, because the camera's pixel size is not known while
// recording.
void CommandBuffer::GetTemporaryRT(int nameID, int width, int height, int depthBuffer, RenderTextureFormat format) {
  Command c{};
  c.kind = Kind::GetTemporaryRT;
  c.nameID = nameID;
  c.width = width;
  c.height = height;
  c.depthBuffer = depthBuffer;
  c.format = format;
  commands_.push_back(std::move(c));
}

void CommandBuffer::ReleaseTemporaryRT(int nameID) {
  Command c{};
  c.kind = Kind::ReleaseTemporaryRT;
  c.nameID = nameID;
  commands_.push_back(std::move(c));
}

void CommandBuffer::SetRenderTarget(const RenderTargetIdentifier& target) {
  Command c{};
  c.kind = Kind::SetRenderTarget;
  c.dest = target;
  commands_.push_back(std::move(c));
}

void CommandBuffer::ClearRenderTarget(bool clearDepth, bool clearColor, const Color& backgroundColor, float depth) {
  Command c{};
  c.kind = Kind::ClearRenderTarget;
  c.clearDepth = clearDepth;
  c.clearColor = clearColor;
  c.backgroundColor = backgroundColor;
  c.depth = depth;
  commands_.push_back(std::move(c));
}

// The callback is stored, not called, so whatever it captures must stay valid for as long as the
// buffer may run.
void CommandBuffer::IssuePluginEvent(std::function<void(int)> callback, int eventID) {
  Command c{};
  c.kind = Kind::PluginEvent;
  c.callback = std::move(callback);
  c.eventID = eventID;
  commands_.push_back(std::move(c));
}

void CommandBuffer::SetInvertCulling(bool invert) {
  Command c{};
  c.kind = Kind::SetInvertCulling;
  c.flag = invert;
  commands_.push_back(std::move(c));
}

// The command shares ownership of mesh and material, so the caller may drop its references after
// recording; the matrix is copied.
void CommandBuffer::DrawMesh(std::shared_ptr<Mesh> mesh, const Matrix4x4& matrix, std::shared_ptr<Material> material,
                             int submeshIndex, int shaderPass) {
  Command c{};
  c.kind = Kind::DrawMesh;
  c.mesh = std::move(mesh);
  c.matrix = matrix;
  c.material = std::move(material);
  c.submesh = submeshIndex;
  c.pass = shaderPass;
  commands_.push_back(std::move(c));
}

}  // namespace engine
