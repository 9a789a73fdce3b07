/*
 * Drives one model entry of a menu: it shows name, source, usage icons and picture, reports
 * loading or failure, and passes taps on to OnClickAction. ApplyVrmDescriptions fills the fields
 * and starts FillThumbnail, a coroutine that draws the picture into the image's render texture.
 * ApplyLoadStatus and ShowFailure share the status line and the failure card: the first hides the
 * card, the second builds it once and shows it.
 */
#include "src/menu/VRMItemManager.h"

#include <cstdio>
#include <stdexcept>

#include "engine/core/Debug.h"
#include "engine/core/GameObject.h"
#include "engine/render/Graphics.h"
#include "src/models/UsageTerms.h"

namespace quillora {

using quillora::VrmLoadState;
using State = VrmLoadState::State;

// Downloading has no entry because StatusText formats it with its percentage. Another state
// without an entry makes StatusText throw.
const std::map<State, std::string> VRMItemManager::LoadStateDic = {
    {State::NotLoaded, "Not Loaded."},
    {State::Deploying, "Deploying."},
    {State::Loading, "Loading."},
    {State::Loaded, "<color=\"green\">Loaded.</color>"},
    {State::Displaying, "<color=\"green\">Displaying.</color>"},
};

// The listener binding, the failure card and OnClickAction are left out: a copy adds its listener
// in its own Awake and builds a card on its own first failure.
VRMItemManager::VRMItemManager(const VRMItemManager& o)
    : engine::Behaviour(o),
      vrmThumbnail(o.vrmThumbnail),
      characterNameField(o.characterNameField),
      vrmSourceTypeNameField(o.vrmSourceTypeNameField),
      vrmSourceTypeIcon(o.vrmSourceTypeIcon),
      vrmUsageDescriptionIcons(o.vrmUsageDescriptionIcons),
      defaultThumbnail(o.defaultThumbnail),
      thumbnailSize(o.thumbnailSize),
      allowedUserIconField(o.allowedUserIconField),
      violentUsageIconField(o.violentUsageIconField),
      sexualUsageIconField(o.sexualUsageIconField),
      commercialUsage(o.commercialUsage),
      statusField(o.statusField),
      itemButton(o.itemButton),
      currentLoadState(o.currentLoadState) {}

void VRMItemManager::Awake() {
  if (itemButton) {
    // Remembered apart from itemButton, so OnDestroy removes the listener from the button that got
    // it even if itemButton was reassigned.
    boundButton_ = itemButton;
    buttonToken_ = itemButton->onClick.Add([this] { OnClicked(); });
  }
}

void VRMItemManager::OnDestroy() {
  // The listener captures this, so it must not outlive the object.
  if (boundButton_) boundButton_->onClick.Remove(buttonToken_);
  if (vrmThumbnail && vrmThumbnail->texture()) {
    // Only a render texture is released; another kind of texture is just detached.
    if (auto rt = std::dynamic_pointer_cast<engine::RenderTexture>(vrmThumbnail->texture())) rt->Release();
    vrmThumbnail->setTexture(nullptr);
  }
}

std::string VRMItemManager::StatusText(VrmLoadState state) {
  if (state.state() == State::Downloading) {
    // progress is a fraction: 0.4567 gives "Download 45.67%".
    char buf[64];
    std::snprintf(buf, sizeof buf, "Download %.2f%%", static_cast<double>(state.progress) * 100.0);
    return buf;
  }
  auto it = LoadStateDic.find(state.state());
  if (it == LoadStateDic.end()) throw std::out_of_range("no status text for this load state");
  return it->second;
}

void VRMItemManager::ApplyLoadStatus(VrmLoadState state) {
  // Fetched first because it can throw; the card and the status line are then still unchanged.
  const std::string text = StatusText(state);
  if (failureCard_) failureCard_->SetActive(false);
  if (statusField) statusField->setText(text);
}

void VRMItemManager::ShowFailure(const std::string& status, const std::string& reason) {
  // Built on the first failure; later ones reuse the card and change only its text.
  if (!failureMessage_ && vrmThumbnail) {
    // A pale card over the picture keeps the words readable over any portrait. It is the item's last child, so it
    // draws on top and the item's first text stays its name (what taps by label and the UI dump go by).
    engine::Transform* picture = vrmThumbnail->transform();
    engine::GameObject* card = engine::GameObject::Create("RetryCard", picture->parent());
    card->transform()->SetAsLastSibling();
    auto* cardRect = engine::RectTransform::Ensure(card);
    // The card has the same parent as the picture, so the same anchors, pivot, position and size
    // delta make it cover the picture.
    if (const auto* pictureRect = engine::RectTransform::Of(vrmThumbnail->gameObject())) {
      cardRect->setAnchorMin(pictureRect->anchorMin());
      cardRect->setAnchorMax(pictureRect->anchorMax());
      cardRect->setPivot(pictureRect->pivot());
      cardRect->setAnchoredPosition(pictureRect->anchoredPosition());
      cardRect->setSizeDelta(pictureRect->sizeDelta());
    }
    auto* backdrop = card->AddComponent<engine::Image>();
    backdrop->setColor({1, 1, 1, 0.88f});
    // Keeps the card from catching taps meant for the item.
    backdrop->raycastTarget = false;
    engine::GameObject* go = engine::GameObject::Create("RetryMessage", card->transform());
    auto* rect = engine::RectTransform::Ensure(go);
    rect->setAnchorMin({0, 0});
    rect->setAnchorMax({1, 1});
    // Leaves a margin of 6 units on each side: a 200 x 100 card gives the text 188 x 88.
    rect->setOffsetMin({6, 6});
    rect->setOffsetMax({-6, -6});
    auto* text = go->AddComponent<engine::Text>();
    if (statusField) {
      text->setFont(statusField->font());
      text->setFontSize(statusField->fontSize());
      text->setColor(statusField->color());
    }
    text->setAlignment(engine::TextAnchor::MiddleCenter);
    text->raycastTarget = false;
    failureMessage_ = text;
    failureCard_ = card;
  }
  if (failureMessage_) {
    failureMessage_->setText(reason);
    if (failureCard_) failureCard_->SetActive(true);
  }
  // Without a picture to write on, the status line carries the reason itself.
  if (statusField) statusField->setText(failureMessage_ ? status : reason);
}

std::string VRMItemManager::failureText() const {
  // The message keeps its words after the card is hidden, so the card's active flag decides
  // whether there is a failure to report.
  return failureMessage_ && failureCard_ && failureCard_->activeSelf() ? failureMessage_->text() : std::string();
}

void VRMItemManager::OnClicked() {
  if (currentLoadState != GlobalVrmLoadState::NotLoading) return;
  if (OnClickAction.empty()) return;
  OnClickAction.Invoke();
}

void VRMItemManager::ApplyVrmDescriptions(quillora::IVRMItemInfo* info) {
  if (!info) throw std::invalid_argument("VRMItemManager: no model info");
  // Created once and reused by later calls. It must be there before FillThumbnail, which throws if
  // the image holds no render texture.
  if (vrmThumbnail && !vrmThumbnail->texture()) {
    auto rt = engine::RenderTexture::Create(thumbnailSize.width, thumbnailSize.height, 0,
                                            engine::RenderTextureFormat::Default);
    vrmThumbnail->setTexture(rt);
  }
  // Not awaited: the fields below are filled while the picture may still be loading.
  FillThumbnail(info).Forget();

  if (characterNameField) characterNameField->setText(info->name());
  if (vrmSourceTypeNameField) vrmSourceTypeNameField->setText(info->sourceTypeText());
  if (vrmSourceTypeIcon) {
    quillora::IconSprite icon = info->sourceTypeIcon();
    vrmSourceTypeIcon->setSprite(icon);
    vrmSourceTypeIcon->setEnabled(icon != nullptr);
  }
  if (!vrmUsageDescriptionIcons) throw std::runtime_error("VRMItemManager: no usage icons set");
  const auto& icons = *vrmUsageDescriptionIcons;
  if (allowedUserIconField) allowedUserIconField->setSprite(icons.GetAllowedUserIcon(info->allowedUser()));
  if (violentUsageIconField) violentUsageIconField->setSprite(icons.GetViolentUssageIcon(info->violentUsage()));
  if (sexualUsageIconField) sexualUsageIconField->setSprite(icons.GetSexualUssageIcon(info->sexualUsage()));
  if (commercialUsage)
    commercialUsage->setSprite(
        icons.GetCommercialUssageIcon(quillora::EnumExtend::ToUssageLicense(info->commercialUsage())));
}

engine::Task<void> VRMItemManager::FillThumbnail(quillora::IVRMItemInfo* info) {
  // Taken before the wait, during which this object may be destroyed; self then reads null and the
  // coroutine ends without touching a member.
  const engine::Ref<VRMItemManager> self(this);
  std::shared_ptr<engine::Texture2D> thumbnail = co_await info->GetThumbnailTask();
  if (!self || !vrmThumbnail) co_return;
  std::shared_ptr<engine::Texture> source =
      thumbnail ? std::static_pointer_cast<engine::Texture>(thumbnail) : defaultThumbnail;
  auto target = std::dynamic_pointer_cast<engine::RenderTexture>(vrmThumbnail->texture());
  if (!target) throw std::runtime_error("VRMItemManager: the thumbnail image does not hold a render texture");
  // With neither a thumbnail nor a default picture, the render texture is left as it is.
  if (!source) co_return;
  // Blit can change the active render texture, so the previous one is put back afterwards.
  const auto previous = engine::RenderTexture::active();
  engine::Graphics::Blit(source, target);
  engine::RenderTexture::setActive(previous);
}

// Computes the size from anchors and size deltas up the parent chain; the topmost rectangle
// supplies its own size. In a 400 x 300 parent, an anchor span of (0.5, 1) and a size delta of
// (20, -10) give 400 * 0.5 + 20 = 220 by 300 * 1 - 10 = 290.
engine::Vector2 VRMItemManager::GetRectSize(engine::RectTransform* rect) {
  engine::RectTransform* parent = rect->parentRect();
  if (!parent) return rect->rect().size();
  const engine::Vector2 p = GetRectSize(parent);
  const engine::Vector2 span = rect->anchorMax() - rect->anchorMin();
  return {p.x * span.x + rect->sizeDelta().x, p.y * span.y + rect->sizeDelta().y};
}

void VRMItemManager::Reset() {
  vrmThumbnail = GetComponentInChildren<engine::RawImage>(true);
  auto texts = gameObject()->GetComponentsInChildren<engine::Text>(true);
  // Fields are assigned by the order in which the texts are found, so reordering the children
  // changes the wiring. The first text is skipped here; the name field is looked up by its
  // TextAutOmit.
  if (texts.size() > 1) vrmSourceTypeNameField = texts[1];
  if (texts.size() > 2) statusField = texts[2];
  characterNameField = GetComponentInChildren<TextAutOmit>(true);
  auto images = gameObject()->GetComponentsInChildren<engine::Image>(true);
  engine::Ref<engine::Image>* slots[] = {&vrmSourceTypeIcon, &allowedUserIconField, &violentUsageIconField,
                                         &sexualUsageIconField, &commercialUsage};
  // The first image is skipped and the next five fill the slots in order. With four images only
  // three slots are set, and the rest keep their values.
  for (size_t i = 0; i < 5 && i + 1 < images.size(); ++i) *slots[i] = images[i + 1];
}

}  // namespace quillora
