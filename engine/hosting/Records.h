#pragma once

#include <cstdint>
#include <memory>
#include <optional>
#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

#include <nlohmann/json.hpp>

namespace engine::hosting {

// A record of the service that does not have the shape the protocol gives it.
class RecordFormatException : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};

struct WebImage {
  std::string url;
  std::optional<std::string> url2x;
  int width = 0;
  int height = 0;
};
// Images are shared records: the image cache keys on the record object.
using WebImagePtr = std::shared_ptr<const WebImage>;

struct UserIcon {
  bool is_default_image = false;
  WebImagePtr sq170;
  WebImagePtr sq50;
};

struct User {
  std::string id;
  std::string pixiv_user_id;
  std::string name;
  UserIcon icon;
};

struct UserDetail {
  User user;
};

struct Account {
  UserDetail user_detail;
};

struct PortraitImage {
  bool is_default_image = false;
  WebImagePtr original, w600, w300, sq600, sq300, sq150;
};

struct FullBodyImage {
  bool is_default_image = false;
  WebImagePtr original, w600, w300;
};

// The usage terms of a VRM 0.x model, as the service's lower-case words.
struct CharacterModelLicense {
  std::string modification;
  std::string redistribution;
  std::string credit;
  std::string characterization_allowed_user;
  std::string sexual_expression;
  std::string violent_expression;
  std::string corporate_commercial_use;
  std::string personal_commercial_use;
};

struct Tag {
  std::string name, locale, en_name, ja_name;
};

struct AgeLimit {
  bool is_r18 = false, is_r15 = false, is_adult = false;
};

struct Character {
  User user;
  std::string id;
  std::string name;  // empty when the service sends null
  bool is_private = false;
  std::string created_at, published_at;
};

struct CharacterModelVersion {
  std::string id;
  std::string spec_version;
  int64_t original_file_size = 0;
};

struct CharacterModel {
  std::string id;
  std::string name;  // empty when the service sends null
  bool is_private = false;
  bool is_downloadable = false;
  bool is_comment_off = false;
  bool is_other_users_available = false;
  bool is_other_users_allow_viewer_preview = false;
  bool is_hearted = false;
  PortraitImage portrait_image;
  FullBodyImage full_body_image;
  std::optional<CharacterModelLicense> license;
  std::string created_at, published_at;
  int64_t heart_count = 0, download_count = 0, usage_count = 0, view_count = 0;
  std::vector<Tag> tags;
  AgeLimit age_limit;
  Character character;
  std::optional<CharacterModelVersion> latest_character_model_version;
};
using CharacterModelPtr = std::shared_ptr<const CharacterModel>;

struct DownloadLicense {
  std::string id;
  std::string character_model_id;
  std::string character_model_version_id;
  bool is_public_visibility = false;
  bool is_private_visibility = false;
  std::string expires_at;
};

// The envelope's `error` object.
struct ApiErrorFormat {
  std::string code;
  std::string message;
  nlohmann::json details = nlohmann::json::object();
};

// One response of the REST API: { data, error, _links.next.href, rand }.
struct ApiEnvelope {
  nlohmann::json data;
  std::optional<ApiErrorFormat> error;
  std::optional<std::string> next;
};

// Parsers of the service's records. Each throws RecordFormatException for a value of the wrong type or a missing
// required field (ids, URLs); optional fields take their defaults.
struct Records {
  static ApiEnvelope ParseEnvelope(std::string_view body);
  static WebImagePtr ParseWebImage(const nlohmann::json& j);
  static User ParseUser(const nlohmann::json& j);
  static Account ParseAccount(const nlohmann::json& j);
  static CharacterModelPtr ParseCharacterModel(const nlohmann::json& j);
  static std::vector<CharacterModelPtr> ParseCharacterModelList(const nlohmann::json& j);
  static DownloadLicense ParseDownloadLicense(const nlohmann::json& j);
  static ApiErrorFormat ParseError(const nlohmann::json& j);
};

}  // namespace engine::hosting
