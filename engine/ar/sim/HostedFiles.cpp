/*
 * Serves a world's hosted files over HTTPS on the loopback address, from a background thread
 * inside this process. The constructor reads each file into memory, makes a self-signed
 * certificate naming the hosts, and starts listening on a free port. StartFor then registers
 * hosts, port and certificate with LoopbackHosts, which the destructor undoes before it stops the
 * server. Handle runs on the server's threads and reads the file table without a lock, so the
 * table must not change once the thread has started.
 */
#include "engine/ar/sim/HostedFiles.h"

#include <httplib.h>
#include <openssl/evp.h>
#include <openssl/pem.h>
#include <openssl/rand.h>
#include <openssl/x509v3.h>

#include <algorithm>
#include <atomic>
#include <condition_variable>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <map>
#include <mutex>
#include <set>
#include <stdexcept>
#include <thread>

#include "engine/core/Debug.h"
#include "engine/net/LoopbackHosts.h"
#include "engine/platform/Paths.h"

namespace engine::sim {

namespace fs = std::filesystem;

namespace {

// Bodies stay in memory as long as the server lives, hence a limit. It is 268435456 bytes, and a
// file of exactly that size still passes.
constexpr uintmax_t kMaxHostedFileBytes = uintmax_t{256} << 20;

struct Served {
  WorldHostedFile entry;
  std::string body;
};

// An absolute path is taken as it is or not at all. A relative one is tried beside the world
// first, then in the assets' worlds folder, so a file beside the world wins. An empty result means
// not found.
std::string ResolveBeside(const World& world, const std::string& name) {
  std::error_code ec;
  fs::path p(name);
  if (p.is_absolute()) return fs::is_regular_file(p, ec) ? name : std::string();
  for (const fs::path& base :
       {fs::path(world.baseDirectory.empty() ? "." : world.baseDirectory), fs::path(Paths::assetsPath()) / "worlds"}) {
    fs::path c = base / p;
    if (fs::is_regular_file(c, ec)) return c.string();
  }
  return {};
}

std::string ReadHosted(const World& world, const WorldHostedFile& f, size_t index) {
  // Names the entry by its index, so the error points to the place in the world description.
  const std::string field = "world.hostedFiles[" + std::to_string(index) + "].file";
  const std::string path = ResolveBeside(world, f.file);
  std::error_code ec;
  if (path.empty()) throw WorldError(field + ": cannot read \"" + f.file + "\"");
  if (fs::file_size(path, ec) > kMaxHostedFileBytes || ec)
    throw WorldError(field + ": \"" + f.file + "\" is larger than 256 MiB");
  std::ifstream in(path, std::ios::binary);
  std::string body((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  if (in.bad()) throw WorldError(field + ": cannot read \"" + f.file + "\"");
  return body;
}

// Owns one OpenSSL object and frees it on every way out, including exceptions. A null pointer
// throws at construction, so p is never null afterwards.
template <class T, void (*Free)(T*)>
struct Owned {
  T* p = nullptr;
  explicit Owned(T* q) : p(q) {
    if (!p) throw std::runtime_error("hosted files: OpenSSL could not make the server's key or certificate");
  }
  ~Owned() { Free(p); }
  Owned(const Owned&) = delete;
  Owned& operator=(const Owned&) = delete;
};

void AddExtension(X509* cert, int nid, const std::string& value) {
  X509V3_CTX ctx;
  X509V3_set_ctx_nodb(&ctx);
  // The certificate is passed as both issuer and subject because it signs itself.
  X509V3_set_ctx(&ctx, cert, cert, nullptr, nullptr, 0);
  X509_EXTENSION* ext = X509V3_EXT_conf_nid(nullptr, &ctx, nid, value.c_str());
  if (!ext || !X509_add_ext(cert, ext, -1)) {
    // X509_add_ext stores a copy, so ext is freed on both paths; freeing null does nothing.
    X509_EXTENSION_free(ext);
    throw std::runtime_error("hosted files: OpenSSL refused a certificate extension");
  }
  X509_EXTENSION_free(ext);
}

}  // namespace

struct HostedFiles::Impl {
  std::map<std::string, Served> files;  // host + path
  std::set<std::string> hosts;
  std::string certificatePem;
  std::unique_ptr<httplib::SSLServer> server;
  std::thread thread;
  int port = 0;
  std::atomic<int> requests{0};
  // Guards stopping, which delayed handlers wait on through wake.
  std::mutex mutex;
  std::condition_variable wake;
  bool stopping = false;
  bool registered = false;  // the client's loopback hosts point here

  void Handle(const httplib::Request& req, httplib::Response& res);
};

void HostedFiles::Impl::Handle(const httplib::Request& req, httplib::Response& res) {
  requests.fetch_add(1);
  std::string host = req.get_header_value("Host");
  // Cuts the port and lowers the letters before the lookup: "Files:8443" is looked up as "files".
  host = host.substr(0, host.find(':'));
  std::transform(host.begin(), host.end(), host.begin(), [](unsigned char c) { return std::tolower(c); });
  auto it = files.find(host + req.path);
  if (it == files.end()) {
    res.status = 404;
    res.set_content("not found", "text/plain");
    return;
  }
  const Served& f = it->second;
  if (f.entry.delaySeconds > 0) {
    std::unique_lock lock(mutex);
    // A delayed answer waits on the condition instead of sleeping, so shutdown can end it at once.
    // The predicate also covers a stop that came before the wait began.
    wake.wait_for(lock, std::chrono::duration<float>(f.entry.delaySeconds), [this] { return stopping; });
    if (stopping) return;
  }
  res.status = f.entry.status;
  if (!f.entry.truncateBytes) {
    res.set_content(f.body, f.entry.contentType.c_str());
    return;
  }
  // The whole length is announced, then the connection closes early: what a dropped download looks like.
  const size_t sent = std::min(f.body.size(), static_cast<size_t>(*f.entry.truncateBytes));
  const std::string* body = &f.body;
  // The provider runs after Handle has returned, so it captures a pointer to the body in the file
  // table, which outlives the request.
  res.set_content_provider(body->size(), f.entry.contentType.c_str(),
                           [body, sent](size_t offset, size_t length, httplib::DataSink& sink) {
                             // With 1000 bytes announced and 300 to send, the call at offset 0
                             // writes at most 300; once offset 300 is reached, false makes the
                             // server drop the connection.
                             if (offset >= sent) return false;
                             sink.write(body->data() + offset, std::min(length, sent - offset));
                             return true;
                           });
}

HostedFiles::HostedFiles(const World& world) : impl_(std::make_unique<Impl>()) {
  for (size_t i = 0; i < world.hostedFiles.size(); ++i) {
    const WorldHostedFile& f = world.hostedFiles[i];
    // Host and path joined form the key, so a later entry with the same pair replaces an earlier
    // one. An unreadable file throws here, before any server exists.
    impl_->files[f.host + f.path] = {f, ReadHosted(world, f, i)};
    impl_->hosts.insert(f.host);
  }

  // A fresh key each run: nothing outside this process can ever present a certificate the client trusts here.
  Owned<EVP_PKEY, EVP_PKEY_free> key(EVP_EC_gen("P-256"));
  Owned<X509, X509_free> cert(X509_new());
  // The field counts from 0, so 2 means version 3, which extensions require.
  X509_set_version(cert.p, 2);
  uint64_t serial = 0;
  RAND_bytes(reinterpret_cast<unsigned char*>(&serial), sizeof serial);
  // Shifting out the top bit keeps the serial below 2^63, so it fits in 8 bytes as a positive
  // number.
  ASN1_INTEGER_set_uint64(X509_get_serialNumber(cert.p), serial >> 1);
  // Valid from one hour ago, which tolerates a small clock difference, until seven days ahead.
  X509_gmtime_adj(X509_getm_notBefore(cert.p), -3600);
  X509_gmtime_adj(X509_getm_notAfter(cert.p), 7 * 24 * 3600);
  X509_set_pubkey(cert.p, key.p);
  X509_NAME* name = X509_get_subject_name(cert.p);
  X509_NAME_add_entry_by_txt(name, "CN", MBSTRING_ASC, reinterpret_cast<const unsigned char*>("simulated world"), -1,
                             -1, 0);
  // Issuer and subject are the same name, as a self-signed certificate needs.
  X509_set_issuer_name(cert.p, name);
  std::string alt;
  // Hosts a and b give "DNS:a,DNS:b". Clients compare the requested host with this list, not with
  // the common name.
  for (const std::string& h : impl_->hosts) alt += (alt.empty() ? "DNS:" : ",DNS:") + h;
  // Marked as an authority so that a client can take this one certificate as its trust root;
  // pathlen:0 allows no further authority beneath it.
  AddExtension(cert.p, NID_basic_constraints, "critical,CA:TRUE,pathlen:0");
  AddExtension(cert.p, NID_key_usage, "critical,digitalSignature,keyCertSign");
  AddExtension(cert.p, NID_ext_key_usage, "serverAuth");
  // The identifier is hashed from the public key, so the key must have been set before this.
  AddExtension(cert.p, NID_subject_key_identifier, "hash");
  if (!alt.empty()) AddExtension(cert.p, NID_subject_alt_name, alt);
  // Signing comes last because the signature covers the names, dates and extensions set above.
  if (!X509_sign(cert.p, key.p, EVP_sha256()))
    throw std::runtime_error("hosted files: the certificate could not be signed");
  {
    Owned<BIO, BIO_free_all> bio(BIO_new(BIO_s_mem()));
    PEM_write_bio_X509(bio.p, cert.p);
    char* data = nullptr;
    // The data pointer refers to memory inside the BIO, so the text is copied before the block
    // ends and frees it.
    const long n = BIO_get_mem_data(bio.p, &data);
    impl_->certificatePem.assign(data, static_cast<size_t>(n));
  }

  impl_->server = std::make_unique<httplib::SSLServer>(cert.p, key.p);
  if (!impl_->server->is_valid()) throw std::runtime_error("hosted files: the TLS server could not be set up");
  Impl* impl = impl_.get();
  impl_->server->Get(".*", [impl](const httplib::Request& req, httplib::Response& res) { impl->Handle(req, res); });
  // Binding before the thread starts makes the port known, and a failure throwable, in the
  // constructor.
  impl_->port = impl_->server->bind_to_any_port("127.0.0.1");
  if (impl_->port <= 0) throw std::runtime_error("hosted files: cannot listen on 127.0.0.1");
  // Started as the last step: an exception after it would destroy a joinable thread, which ends
  // the program.
  impl_->thread = std::thread([impl] { impl->server->listen_after_bind(); });
}

// Clients are unregistered first, so new requests are no longer sent here. Delayed handlers are
// then woken before the join, which would otherwise wait until their delays ran out.
HostedFiles::~HostedFiles() {
  if (impl_->registered) net::LoopbackHosts::Clear();
  {
    // Taking the lock keeps the change from slipping in between a handler's check of stopping and
    // its wait, where the notification would be missed.
    std::lock_guard lock(impl_->mutex);
    impl_->stopping = true;
  }
  impl_->wake.notify_all();
  if (impl_->server) impl_->server->stop();
  if (impl_->thread.joinable()) impl_->thread.join();
}

int HostedFiles::port() const { return impl_->port; }
const std::string& HostedFiles::certificatePem() const { return impl_->certificatePem; }
std::vector<std::string> HostedFiles::hosts() const { return {impl_->hosts.begin(), impl_->hosts.end()}; }
int HostedFiles::requestCount() const { return impl_->requests.load(); }

// Returns null when the world hosts no files. The caller must keep the returned object, since
// destroying it ends both the server and the registration.
std::unique_ptr<HostedFiles> HostedFiles::StartFor(const World& world) {
  if (world.hostedFiles.empty()) return nullptr;
  auto served = std::make_unique<HostedFiles>(world);
  net::LoopbackHosts::Set(served->hosts(), served->port(), served->certificatePem());
  // Set after the registration succeeded, so an instance built directly through the constructor
  // does not clear hosts that it never registered.
  served->impl_->registered = true;
  std::string list;
  for (const std::string& h : served->hosts()) list += (list.empty() ? "" : ", ") + h;
  Debug::Log("Simulated world: serving " + std::to_string(world.hostedFiles.size()) + " hosted files for " + list +
             " over https on 127.0.0.1:" + std::to_string(served->port()));
  return served;
}

}  // namespace engine::sim
