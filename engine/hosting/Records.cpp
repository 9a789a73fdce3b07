/*
 * Turns JSON from the service into typed records and throws RecordFormatException at the first
 * field of the wrong shape. The small readers share one rule: a missing or null field gives a
 * default unless it is required, while a present field of the wrong type is an error. The envelope
 * parser splits a response body into data, error and next link and leaves the data as raw JSON,
 * for one of the record parsers to read.
 */
#include "engine/hosting/Records.h"

#include "engine/platform/JsonReader.h"

namespace engine::hosting {

namespace {

using nlohmann::json;

[[noreturn]] void Fail(std::string_view what) { throw RecordFormatException("service record: " + std::string(what)); }

// Missing and JSON null both come back as nullptr, so the readers need not tell them apart. The
// pointer leads into `j` and is valid just as long as `j` lives unchanged. A `j` that is no object
// throws.
const json* Field(const json& j, const char* key) {
  if (!j.is_object()) Fail(std::string("expected an object around \"") + key + "\"");
  auto it = j.find(key);
  if (it == j.end() || it->is_null()) return nullptr;
  return &*it;
}

// `required` rules out a missing or null field, not an empty string: "" passes as a value. The
// number 42 comes back as "42".
std::string Str(const json& j, const char* key, bool required = false) {
  const json* v = Field(j, key);
  if (!v) {
    if (required) Fail(std::string("missing \"") + key + "\"");
    return {};
  }
  if (v->is_string()) return v->get<std::string>();
  // Ids arrive as text; tolerate plain integers for them.
  if (v->is_number_integer()) return std::to_string(v->get<int64_t>());
  Fail(std::string("\"") + key + "\" is not text");
}

bool Bool(const json& j, const char* key) {
  const json* v = Field(j, key);
  if (!v) return false;
  if (!v->is_boolean()) Fail(std::string("\"") + key + "\" is not a boolean");
  return v->get<bool>();
}

// Missing gives 0, so a caller cannot tell an absent count from a real zero. A number written as
// 3.0 is a float to the JSON library and is refused.
int64_t Int(const json& j, const char* key) {
  const json* v = Field(j, key);
  if (!v) return 0;
  if (v->is_number_integer()) return v->get<int64_t>();
  if (v->is_number_unsigned()) {
    const auto u = v->get<uint64_t>();
    if (u > static_cast<uint64_t>(INT64_MAX)) Fail(std::string("\"") + key + "\" is out of range");
    return static_cast<int64_t>(u);
  }
  Fail(std::string("\"") + key + "\" is not an integer");
}

// The range is checked before the cast, so narrowing to int cannot change the value. A missing
// field gives 0 and passes, -1 throws.
int SmallInt(const json& j, const char* key) {
  const int64_t v = Int(j, key);
  if (v < 0 || v > 1'000'000) Fail(std::string("\"") + key + "\" is out of range");
  return static_cast<int>(v);
}

// A missing image is a null pointer, which users of the record must expect; a present but
// malformed one throws.
WebImagePtr Image(const json& j, const char* key) {
  const json* v = Field(j, key);
  return v ? Records::ParseWebImage(*v) : nullptr;
}

// Returns a reference to `fallback` itself, so that object must outlive the result; the callers
// pass a static empty object. Reading from it gives each field its default, with no null checks at
// the call site.
const json& Object(const json& j, const char* key, const json& fallback) {
  const json* v = Field(j, key);
  if (!v) return fallback;
  if (!v->is_object()) Fail(std::string("\"") + key + "\" is not an object");
  return *v;
}

}  // namespace

WebImagePtr Records::ParseWebImage(const json& j) {
  if (!j.is_object()) Fail("an image is not an object");
  auto image = std::make_shared<WebImage>();
  image->url = Str(j, "url", true);
  // Read without Str, so an absent url2x leaves the member untouched and a number is refused, not
  // turned into text.
  if (const json* v = Field(j, "url2x")) {
    if (!v->is_string()) Fail("\"url2x\" is not text");
    image->url2x = v->get<std::string>();
  }
  image->width = SmallInt(j, "width");
  image->height = SmallInt(j, "height");
  return image;
}

// The id is the one required field. A user without "icon" gets is_default_image false and two null
// images.
User Records::ParseUser(const json& j) {
  if (!j.is_object()) Fail("a user is not an object");
  User u;
  u.id = Str(j, "id", true);
  u.pixiv_user_id = Str(j, "pixiv_user_id");
  u.name = Str(j, "name");
  static const json empty = json::object();
  const json& icon = Object(j, "icon", empty);
  u.icon.is_default_image = Bool(icon, "is_default_image");
  u.icon.sq170 = Image(icon, "sq170");
  u.icon.sq50 = Image(icon, "sq50");
  return u;
}

Account Records::ParseAccount(const json& j) {
  if (!j.is_object()) Fail("the account is not an object");
  // Both levels of the path are required, and null counts as missing. Whether the inner "user" is
  // an object is checked by ParseUser.
  const json* detail = Field(j, "user_detail");
  if (!detail || !detail->is_object()) Fail("missing \"user_detail\"");
  const json* user = Field(*detail, "user");
  if (!user) Fail("missing \"user_detail.user\"");
  Account a;
  a.user_detail.user = ParseUser(*user);
  return a;
}

// Needs an id, a "character" object and that character's "user" with an id of its own; the other
// fields may be absent. A single field of the wrong type fails the whole model, and no partly
// filled record gets out.
CharacterModelPtr Records::ParseCharacterModel(const json& j) {
  if (!j.is_object()) Fail("a character model is not an object");
  static const json empty = json::object();
  auto m = std::make_shared<CharacterModel>();
  m->id = Str(j, "id", true);
  m->name = Str(j, "name");
  m->is_private = Bool(j, "is_private");
  m->is_downloadable = Bool(j, "is_downloadable");
  m->is_comment_off = Bool(j, "is_comment_off");
  m->is_other_users_available = Bool(j, "is_other_users_available");
  m->is_other_users_allow_viewer_preview = Bool(j, "is_other_users_allow_viewer_preview");
  m->is_hearted = Bool(j, "is_hearted");
  const json& portrait = Object(j, "portrait_image", empty);
  m->portrait_image.is_default_image = Bool(portrait, "is_default_image");
  m->portrait_image.original = Image(portrait, "original");
  m->portrait_image.w600 = Image(portrait, "w600");
  m->portrait_image.w300 = Image(portrait, "w300");
  m->portrait_image.sq600 = Image(portrait, "sq600");
  m->portrait_image.sq300 = Image(portrait, "sq300");
  m->portrait_image.sq150 = Image(portrait, "sq150");
  const json& body = Object(j, "full_body_image", empty);
  m->full_body_image.is_default_image = Bool(body, "is_default_image");
  m->full_body_image.original = Image(body, "original");
  m->full_body_image.w600 = Image(body, "w600");
  m->full_body_image.w300 = Image(body, "w300");
  // Without a "license" the member stays untouched, which differs from a licence whose terms are
  // empty. The terms are kept as text, so a value not known here passes through and does not fail
  // the parse.
  if (const json* l = Field(j, "license")) {
    if (!l->is_object()) Fail("\"license\" is not an object");
    CharacterModelLicense lic;
    lic.modification = Str(*l, "modification");
    lic.redistribution = Str(*l, "redistribution");
    lic.credit = Str(*l, "credit");
    lic.characterization_allowed_user = Str(*l, "characterization_allowed_user");
    lic.sexual_expression = Str(*l, "sexual_expression");
    lic.violent_expression = Str(*l, "violent_expression");
    lic.corporate_commercial_use = Str(*l, "corporate_commercial_use");
    lic.personal_commercial_use = Str(*l, "personal_commercial_use");
    m->license = std::move(lic);
  }
  m->created_at = Str(j, "created_at");
  m->published_at = Str(j, "published_at");
  m->heart_count = Int(j, "heart_count");
  m->download_count = Int(j, "download_count");
  m->usage_count = Int(j, "usage_count");
  m->view_count = Int(j, "view_count");
  if (const json* tags = Field(j, "tags")) {
    if (!tags->is_array()) Fail("\"tags\" is not a list");
    for (const json& t : *tags) {
      if (!t.is_object()) Fail("a tag is not an object");
      // Filled by position: the order must match Tag's members, and as all four are text the
      // compiler would not notice a swap.
      m->tags.push_back(Tag{Str(t, "name"), Str(t, "locale"), Str(t, "en_name"), Str(t, "ja_name")});
    }
  }
  const json& age = Object(j, "age_limit", empty);
  // By position as well, here with three booleans that could be swapped unnoticed.
  m->age_limit = AgeLimit{Bool(age, "is_r18"), Bool(age, "is_r15"), Bool(age, "is_adult")};
  const json* character = Field(j, "character");
  if (!character || !character->is_object()) Fail("missing \"character\"");
  const json* owner = Field(*character, "user");
  if (!owner) Fail("missing \"character.user\"");
  m->character.user = ParseUser(*owner);
  m->character.id = Str(*character, "id");
  m->character.name = Str(*character, "name");
  m->character.is_private = Bool(*character, "is_private");
  m->character.created_at = Str(*character, "created_at");
  m->character.published_at = Str(*character, "published_at");
  if (const json* v = Field(j, "latest_character_model_version")) {
    if (!v->is_object()) Fail("\"latest_character_model_version\" is not an object");
    CharacterModelVersion version;
    version.id = Str(*v, "id");
    version.spec_version = Str(*v, "spec_version");
    version.original_file_size = Int(*v, "original_file_size");
    // The model download casts this size to uint64_t, where -1 would become 18446744073709551615,
    // a length no file has. 0, also the result of a missing field, passes and turns the size check
    // off there.
    if (version.original_file_size < 0) Fail("\"original_file_size\" is negative");
    m->latest_character_model_version = std::move(version);
  }
  return m;
}

// Keeps the service's order. One malformed item fails the whole list; an empty array gives an
// empty vector.
std::vector<CharacterModelPtr> Records::ParseCharacterModelList(const json& j) {
  if (!j.is_array()) Fail("a model list is not a list");
  std::vector<CharacterModelPtr> out;
  out.reserve(j.size());
  for (const json& item : j) out.push_back(ParseCharacterModel(item));
  return out;
}

// Just the id is required, which is what the download and the later delete work with. expires_at
// stays text and is not interpreted here.
DownloadLicense Records::ParseDownloadLicense(const json& j) {
  if (!j.is_object()) Fail("a download licence is not an object");
  DownloadLicense d;
  d.id = Str(j, "id", true);
  d.character_model_id = Str(j, "character_model_id");
  d.character_model_version_id = Str(j, "character_model_version_id");
  d.is_public_visibility = Bool(j, "is_public_visibility");
  d.is_private_visibility = Bool(j, "is_private_visibility");
  d.expires_at = Str(j, "expires_at");
  return d;
}

// No field is required, so a sparse error record still reaches the caller as an error. `details`
// is copied as raw JSON of whatever shape.
ApiErrorFormat Records::ParseError(const json& j) {
  if (!j.is_object()) Fail("an error is not an object");
  ApiErrorFormat e;
  e.code = Str(j, "code");
  e.message = Str(j, "message");
  if (const json* d = Field(j, "details")) e.details = *d;
  return e;
}

ApiEnvelope Records::ParseEnvelope(std::string_view body) {
  bool tooDeep = false;
  json j = JsonReader::TryParse(body, &tooDeep);
  // Tested before the general JSON check, so that too deep nesting gets its own message.
  if (tooDeep) Fail("the response is " + JsonReader::TooDeepMessage());
  if (j.is_discarded()) Fail("the response is not JSON");
  if (!j.is_object()) Fail("the response is not an object");
  ApiEnvelope env;
  // Moved, as the payload can be large and is not read from `j` again. Looked up without Field, so
  // an explicit null is moved over like other values.
  if (auto it = j.find("data"); it != j.end()) env.data = std::move(*it);
  if (const json* e = Field(j, "error")) env.error = ParseError(*e);
  if (const json* links = Field(j, "_links")) {
    if (!links->is_object()) Fail("\"_links\" is not an object");
    if (const json* next = Field(*links, "next")) {
      if (!next->is_object()) Fail("\"_links.next\" is not an object");
      const std::string href = Str(*next, "href");
      // An absent link and an empty href both leave `next` untouched, so {"next":{"href":""}}
      // reads as having no further page.
      if (!href.empty()) env.next = href;
    }
  }
  return env;
}

}  // namespace engine::hosting
