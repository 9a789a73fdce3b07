/*
 * Turns load failures into short localized sentences. ListFailed and ModelFailed pick a sentence
 * frame and fill it with the text from Reason, which sorts the exception by type and then by the
 * API error code. The texts are constant lists built once, and Pick chooses the language at each
 * call, so a language change shows in the next message.
 */
#include "src/menu/HostedModelTexts.h"

#include <fmt/format.h>

#include "engine/hosting/HubApi.h"
#include "engine/vrm/VrmFormatException.h"
#include "src/common/ZanthMerlis/EmulatableLanguage.h"
#include "src/models/ApiErrorFormatException.h"

namespace quillora {

namespace {

using engine::SystemLanguage;

// English goes first because the first entry is the fallback for other languages.
std::vector<LocalizedText> Texts(const char* english, const char* japanese) {
  return {{SystemLanguage::English, english}, {SystemLanguage::Japanese, japanese}};
}

const std::vector<LocalizedText> kTapToRetry = Texts("Tap to retry", "タップで再試行");
const std::vector<LocalizedText> kOwnListFailed =
    Texts("could not load your models: {0}, tap to retry", "自分のモデルを読み込めませんでした：{0}（タップで再試行）");
const std::vector<LocalizedText> kHeartsListFailed =
    Texts("could not load hearted models: {0}, tap to retry",
          "ハートしたモデルを読み込めませんでした：{0}（タップで再試行）");
const std::vector<LocalizedText> kModelFailed =
    Texts("could not load this model: {0}", "このモデルを読み込めませんでした：{0}");
const std::vector<LocalizedText> kBusy = Texts("the service is busy", "サービスが混み合っています");
const std::vector<LocalizedText> kBusyFor =
    Texts("the service is busy, wait {0} s", "サービスが混み合っています（{0} 秒お待ちください）");
const std::vector<LocalizedText> kBusyUntil =
    Texts("the service is busy until {0}", "サービスが混み合っています（{0} まで）");
const std::vector<LocalizedText> kNoCompleteAnswer =
    Texts("no complete answer from the service", "サービスから完全な応答がありません");
const std::vector<LocalizedText> kDownloadStalled = Texts("the download stalled", "ダウンロードが止まりました");
const std::vector<LocalizedText> kDownloadBroke = Texts("the download broke off", "ダウンロードが途切れました");
const std::vector<LocalizedText> kUnreadable =
    Texts("the service's answer is unreadable", "サービスの応答を読み取れません");
const std::vector<LocalizedText> kNotAModel =
    Texts("the file is not a usable model", "ファイルが使えるモデルではありません");
const std::vector<LocalizedText> kServiceFailed = Texts("the service failed", "サービスでエラーが起きました");
const std::vector<LocalizedText> kRefused =
    Texts("the service refused it (HTTP {0})", "サービスに断られました（HTTP {0}）");

// The pattern is chosen at run time, so fmt cannot check it when compiling; each text passed here
// needs a valid {0} placeholder.
std::string Format(const std::string& text, const std::string& value) { return fmt::format(fmt::runtime(text), value); }

// Two unrelated exception types can carry the same error record. The pointer refers into the
// exception and is valid as long as that lives; null means neither type matched.
const engine::hosting::ApiErrorFormat* ApiErrorOf(const std::exception& error) {
  if (const auto* e = dynamic_cast<const ApiErrorFormatException*>(&error)) return &e->apiErrorFormat;
  if (const auto* e = dynamic_cast<const engine::hosting::ApiErrorException*>(&error)) return &e->error();
  return nullptr;
}

}  // namespace

// Returns a reference into the list, so the list must outlive its use; a temporary list would
// leave it dangling.
const std::string& HostedModelTexts::Pick(const std::vector<LocalizedText>& entries) {
  return TextFor(entries, ZanthMerlis::EmulatableLanguage::systemLanguage()).text;
}

std::string HostedModelTexts::TapToRetry() { return Pick(kTapToRetry); }

std::string HostedModelTexts::ListFailed(bool ownModels, const std::exception& error) {
  return Format(Pick(ownModels ? kOwnListFailed : kHeartsListFailed), Reason(error, false));
}

// Rethrowing is the way to reach the exception behind the pointer. A null pointer, or something
// thrown that is not a std::exception, ends in "?" as the reason.
std::string HostedModelTexts::ModelFailed(std::exception_ptr error) {
  try {
    if (error) std::rethrow_exception(error);
  } catch (const std::exception& e) {
    return Format(Pick(kModelFailed), Reason(e, true));
  } catch (...) {}
  return Format(Pick(kModelFailed), "?");
}

std::string HostedModelTexts::Reason(const std::exception& error, bool download) {
  if (dynamic_cast<const engine::vrm::VrmFormatException*>(&error)) return Pick(kNotAModel);
  const engine::hosting::ApiErrorFormat* api = ApiErrorOf(error);
  // Other exceptions have no code to translate, so their own text is shown untranslated.
  if (!api) return error.what();
  const engine::hosting::ApiErrorFormat& e = *api;
  // Gives a null JSON value when the details are not an object or lack the key, so the type checks
  // below simply fail.
  auto detail = [&](const char* key) {
    return e.details.is_object() && e.details.contains(key) ? e.details[key] : nlohmann::json();
  };
  if (e.code == "TOO_MANY_REQUESTS") {
    const nlohmann::json value = detail("retry_after");
    // A header from the network: cut before it reaches the screen. Seconds, or an HTTP date.
    const std::string after = value.is_string() ? value.get<std::string>().substr(0, 40) : std::string();
    // Also reached when retry_after is present but not a string.
    if (after.empty()) return Pick(kBusy);
    // Digits alone are seconds: "30" gives "wait 30 s". One other character, as in a date, selects
    // the "until" wording.
    return Format(Pick(after.find_first_not_of("0123456789") == std::string::npos ? kBusyFor : kBusyUntil), after);
  }
  if (e.code == "HTTP_REQUEST_FAILED") {
    if (!download) return Pick(kNoCompleteAnswer);
    // A missing or non-boolean timed_out counts as a broken download, not a stalled one.
    return Pick(detail("timed_out").is_boolean() && detail("timed_out").get<bool>() ? kDownloadStalled
                                                                                    : kDownloadBroke);
  }
  if (e.code == "INVALID_RESPONSE") return Pick(kUnreadable);
  if (e.code == "INVALID_MODEL") return Pick(kNotAModel);
  // rfind with position 0 is a prefix test, so HTTP_500 and HTTP_503 both match.
  if (e.code.rfind("HTTP_5", 0) == 0 || e.code == "COMMON_INTERNAL_SERVER_ERROR") return Pick(kServiceFailed);
  // Dropping the five characters of "HTTP_" turns HTTP_404 into 404.
  if (e.code.rfind("HTTP_4", 0) == 0) return Format(Pick(kRefused), e.code.substr(5));
  return e.message.empty() ? e.code : e.message;
}

}  // namespace quillora
