#include "scenes/EditLinksScene.h"

#include "backend/FirebaseTags.h"
#include "backend/contract/App.h"
#include "backend/contract/Storage.h"
#include "dialogs/TagDescriptionDialog.h"
#include "engine/actions/Actions.h"
#include "engine/core/Director.h"
#include "engine/core/RefPtr.h"
#include "engine/render/Image.h"
#include "engine/render/Label.h"
#include "engine/render/Sprite.h"
#include "engine/render/Texture.h"
#include "engine/ui/Button.h"
#include "engine/ui/Layout.h"
#include "engine/ui/ScrollView.h"
#include "model/DataManager.h"
#include "platform/ColorsHelper.h"
#include "platform/Constants.h"
#include "platform/LocalizedText.h"
#include "platform/QuorbHelper.h"
#include "scenes/TagCreateScene.h"
#include "widgets/ColorPickerView.h"
#include "widgets/QuorbTag.h"
#include "widgets/TagImageView.h"

#include <algorithm>

namespace quorb {

// The tag options of the edit links scene: the option panels under the badge (tag options,
// colours, picture), the picture view with its storage requests, the description dialog and the
// per-frame watcher of the requests.
//
// Every request remembers the key of the tag it was started for. An upload or a deletion that
// ends after the main tag has changed is still written to its own tag; a download only ever
// fills the picture view of the tag it was started for, from a buffer of its own.

namespace {

constexpr const char* kTagPanel = "tagEditContainer";
constexpr const char* kImagePanel = "tagImageEditContainer";
constexpr const char* kPictureView = "layout";
constexpr const char* kPicture = "res/linkPreviewBg.png";
constexpr const char* kPlaceholder = "placeholder";
constexpr const char* kSettingsMark = "settingsMark";
constexpr float kPictureScale = 0.45f;

// The toasts' text keys.
const char* const kUploadError = "edit_image_upload_error";
const char* const kDeleteError = "edit_image_delete_error";
const char* const kPickDismissed = "edit_image_pick_dismissed";

// The four places of a panel: top left, top right, bottom left, bottom right. The bottom row sits
// at `bottom` (lower in the tag panels than in the picture panel).
engine::Vec2 slot(const EditLinksLayout& layout, const engine::ui::Layout* panel, int index,
                  float bottom) {
    const float right = layout.slotRightOfMiddle + panel->getContentSize().width * 0.5f;
    switch (index) {
        case 0:
            return {layout.slotLeft, layout.slotTopY};
        case 1:
            return {right, layout.slotTopY};
        case 2:
            return {layout.slotLeft, bottom};
        default:
            return {right, bottom};
    }
}

engine::Vec2 slot(const EditLinksLayout& layout, const engine::ui::Layout* panel, int index) {
    return slot(layout, panel, index, layout.slotBottomY);
}

engine::ui::Layout* makePanel(const EditLinksLayout& layout, engine::ui::Layout* holder,
                              const char* name) {
    const engine::Size size = holder->getContentSize();
    engine::ui::Layout* panel = engine::ui::Layout::create();
    panel->setName(name);
    panel->setBackGroundImage("res/bottomInfoBgWhite.png");
    panel->setBackGroundImageScale9Enabled(true);
    panel->setContentSize(engine::Size(size.width - 2 * layout.listInset, layout.panelHeight));
    panel->setPosition(engine::Vec2(layout.listInset, size.height - layout.panelBottomBelowTop));
    holder->addChild(panel);
    return panel;
}

engine::Label* addTitle(const EditLinksLayout& layout, engine::ui::Layout* panel,
                        const std::string& text, float x) {
    engine::Label* title = engine::Label::createWithTTF(text, FONT_REGULAR, 9);
    title->setName("title");
    title->setTextColor(engine::Color4B(255, 255, 255, 255));
    title->setPosition(x, panel->getContentSize().height - layout.panelTitleBelowTop);
    panel->addChild(title);
    return title;
}

engine::ui::Button* addButton(const EditLinksLayout& layout, engine::ui::Layout* panel,
                              const std::string& title, const char* tint, engine::Vec2 at,
                              std::function<void()> pressed) {
    engine::ui::Button* button = engine::ui::Button::create("res/inputBg.png");
    button->setName("updateButton");
    button->setScale9Enabled(true);
    button->setColor(ColorsHelper::fromHex(tint));
    button->setTitleFontName(FONT_REGULAR);
    button->setTitleFontSize(7);
    button->setTitleColor(engine::Color3B(255, 255, 255));
    button->setTitleText(title);
    button->setAnchorPoint(engine::Vec2(0, 0));
    button->setContentSize(
        engine::Size(layout.panelButtonWidth, button->getNormalTextureSize().height));
    button->setPosition(at);
    button->addClickEventListener([pressed = std::move(pressed)](engine::Ref*) { pressed(); });
    panel->addChild(button);
    return button;
}

// The round toggle right of a panel's title: a tick on a disc that shows while the option is on.
engine::ui::Button* addToggle(const EditLinksLayout& layout, engine::ui::Layout* panel,
                              const engine::Label* title, bool on,
                              std::function<void(engine::ui::Button*)> pressed) {
    engine::ui::Button* toggle = engine::ui::Button::create("res/bubblebg-small.png");
    toggle->setName("status");
    toggle->setScale(0.8f);
    const engine::Size size = toggle->getContentSize();
    engine::Sprite* disc = engine::Sprite::create("res/bubblebg-small.png");
    disc->setName("enabled");
    disc->setScale(0.8f);
    disc->setColor(ColorsHelper::fromHex("#1fbb7e"));
    disc->setPosition(size.width * 0.5f, size.height * 0.5f);
    disc->setVisible(on);
    toggle->addChild(disc);
    engine::Sprite* tick = engine::Sprite::create("res/editCheck.png");
    tick->setName("tick");
    tick->setPosition(size.width * 0.5f, size.height * 0.5f);
    toggle->addChild(tick);
    toggle->setPosition(engine::Vec2(
        title->getPositionX() + title->getContentSize().width * 0.5f + layout.toggleGap,
        title->getPositionY() + 1));
    engine::WeakRef<engine::ui::Button> weak(toggle);
    toggle->addClickEventListener([weak, pressed = std::move(pressed)](engine::Ref*) {
        if (engine::ui::Button* t = weak.get()) pressed(t);
    });
    panel->addChild(toggle);
    return toggle;
}

void showDisc(engine::ui::Button* toggle, bool on) {
    if (!toggle) return;
    if (engine::Node* disc = toggle->getChildByName("enabled")) disc->setVisible(on);
}

ColorPickerView* addPicker(engine::ui::Layout* panel, const std::string& label, const char* name,
                           engine::Vec2 at, const std::string& colour) {
    ColorPickerView* picker = ColorPickerView::create();
    picker->setName(name);
    picker->setInitialColor(colour);
    picker->setLabelText(label);
    picker->setPosition(at);
    panel->addChild(picker);
    return picker;
}

engine::Sprite* pictureFrame(const EditLinksLayout& layout, const char* name, float scale) {
    engine::Sprite* sprite = engine::Sprite::create(kPicture);
    sprite->setName(name);
    sprite->setScale(scale);
    sprite->setPosition(layout.pictureSide * 0.5f, layout.pictureSide * 0.5f);
    return sprite;
}

backend::Storage* storage() { return backend::Storage::getInstance(backend::App::getInstance()); }

// Whether a picture address is one of the app's own: on the storage bucket's host.
bool isStoredPicture(const std::string& address) {
    backend::Storage* s = storage();
    if (!s || address.empty()) return false;
    const std::string host = s->bucketHost();
    // NOTE: without a bucket host every address would "contain" it.
    return !host.empty() && address.find(host) != std::string::npos;
}

void writeField(const Tag& tag, const std::string& field, const backend::Variant& value) {
    FirebaseTags::updateTag(tag.key, field, value);
}

}  // namespace

// --- panels ---

std::shared_ptr<Tag> EditLinksScene::userTag(const std::string& key) const {
    if (key.empty()) return nullptr;
    auto found = std::find_if(tagList.begin(), tagList.end(),
                              [&](const auto& tag) { return tag && tag->key == key; });
    return found == tagList.end() ? nullptr : *found;
}

bool EditLinksScene::isMainTag(const std::string& key) const {
    const Tag* tag = mainTag();
    return tag && !key.empty() && tag->key == key;
}

engine::ui::Layout* EditLinksScene::pictureView() const {
    engine::ui::Layout* holder = mainTagHolder();
    return holder ? holder->getChildByName<engine::ui::Layout>(kPictureView) : nullptr;
}

void EditLinksScene::closePanel(OptionsPanel which) {
    const bool image = which == OptionsPanel::Image;
    bool& open = image ? imageOptionsOpen : tagOptionsOpen;
    if (!open) return;
    open = false;
    if (engine::ui::Layout* holder = mainTagHolder())
        if (engine::Node* panel = holder->getChildByName(image ? kImagePanel : kTagPanel))
            panel->removeFromParent();
    resizeLinksContainer(kOptionsPanelHeight);
}

bool EditLinksScene::togglePanel(OptionsPanel which, engine::ui::Layout* holder) {
    const bool image = which == OptionsPanel::Image;
    bool& open = image ? imageOptionsOpen : tagOptionsOpen;
    open = !open;
    resizeLinksContainer(open ? -kOptionsPanelHeight : kOptionsPanelHeight);
    if (!open)
        if (engine::Node* panel = holder->getChildByName(image ? kImagePanel : kTagPanel))
            panel->removeFromParent();
    return open;
}

void EditLinksScene::showTagOptions() {
    engine::ui::Layout* holder = mainTagHolder();
    Tag* tag = mainTag();
    if (!holder || !tag || isLeaving()) return;
    closePanel(OptionsPanel::Image);
    if (!togglePanel(OptionsPanel::Tag, holder)) return;

    engine::ui::Layout* panel = makePanel(_layout, holder, kTagPanel);
    addTitle(_layout, panel, LocalizedText::text("edit_options_title"),
             panel->getContentSize().width * 0.5f);
    addButton(_layout, panel, LocalizedText::text("edit_options_bio"), "#FFB933",
              slot(_layout, panel, 0), [this] { showDescriptionDialog(); });
    addButton(_layout, panel, LocalizedText::text("edit_options_colors"), "#1FBB7E",
              slot(_layout, panel, 1), [this] {
                  engine::RefPtr<EditLinksScene> keep(this);
                  // NOTE: this removes the panel that holds the pressed button.
                  closePanel(OptionsPanel::Tag);
                  showTagOptionsColors();
              });
    addButton(_layout, panel, LocalizedText::text("edit_options_stats"), "#37CDE7",
              slot(_layout, panel, 2), [this] { showStatsDialog(mainTag()); });
    addButton(_layout, panel, LocalizedText::text("edit_options_rename"), "#F75556",
              slot(_layout, panel, 3), [this] {
                  Tag* main = mainTag();
                  if (!main) return;
                  const std::string key = main->key;
                  leaveFor(&TagCreateScene::createScene, [key] {
                      DataManager* data = DataManager::getInstance();
                      data->renameMode = true;
                      data->renameTagKey = key;
                  });
              });
}

void EditLinksScene::showTagOptionsColors() {
    engine::ui::Layout* holder = mainTagHolder();
    Tag* tag = mainTag();
    if (!holder || !tag || isLeaving()) return;
    closePanel(OptionsPanel::Image);
    if (!togglePanel(OptionsPanel::Tag, holder)) return;

    engine::ui::Layout* panel = makePanel(_layout, holder, kTagPanel);
    engine::Label* title = addTitle(_layout, panel, LocalizedText::text("edit_colors_title"),
                                    panel->getContentSize().width * 0.5f - 5);
    engine::ui::Button* toggle = addToggle(_layout, panel, title, tag->customColorsEnabled,
                                           [this](engine::ui::Button* t) { enableTagColors(t); });
    engine::WeakRef<engine::ui::Button> weakToggle(toggle);

    struct Piece {
        const char* label;  // its text key
        const char* name;
        std::string Tag::*field;
        const char* key;
        void (QuorbTag::*paint)(const std::string&);
    };
    static const Piece pieces[] = {
        {"edit_colors_left", "leftColorPicker", &Tag::color1, "color1", &QuorbTag::setLeftColor},
        {"edit_colors_top", "topColorPicker", &Tag::color2, "color2", &QuorbTag::setTopColor},
        {"edit_colors_right", "rightColorPicker", &Tag::color3, "color3", &QuorbTag::setRightColor},
        {"edit_colors_bottom", "bottomColorPicker", &Tag::color4, "color4",
         &QuorbTag::setBottomColor},
    };
    const std::string key = tag->key;
    for (int i = 0; i < 4; ++i) {
        const Piece& piece = pieces[i];
        ColorPickerView* picker = addPicker(panel, LocalizedText::text(piece.label), piece.name,
                                            slot(_layout, panel, i), (*tag).*piece.field);
        engine::WeakRef<ColorPickerView> weakPicker(picker);
        picker->colorCallback = [this, key, &piece, weakPicker, weakToggle](const std::string& c) {
            // The panel belongs to the tag it was opened for.
            if (!isMainTag(key)) return;
            Tag* main = mainTag();
            main->*piece.field = c;
            if (ColorPickerView* p = weakPicker.get()) p->setInitialColor(c);
            if (engine::ui::Layout* holder = mainTagHolder())
                if (QuorbTag* badge = holder->getChildByName<QuorbTag>("mainTag"))
                    (badge->*piece.paint)(c);
            writeField(*main, piece.key, backend::Variant(c));
            _drawer->refreshUserTags();
            // A colour of its own turns the tag's own colours on.
            if (!main->customColorsEnabled) enableTagColors(weakToggle.get());
        };
    }
}

void EditLinksScene::enableTagColors(engine::ui::Button* toggle) {
    Tag* tag = mainTag();
    if (!tag) return;
    QuorbTag* badge = nullptr;
    if (engine::ui::Layout* holder = mainTagHolder())
        badge = holder->getChildByName<QuorbTag>("mainTag");
    tag->customColorsEnabled = !tag->customColorsEnabled;
    writeField(*tag, "customColorsEnabled", backend::Variant(tag->customColorsEnabled));
    if (badge) badge->paintColorsOf(*tag);
    showDisc(toggle, tag->customColorsEnabled);
    _drawer->refreshUserTags();
}

void EditLinksScene::showTagImageOptions() {
    engine::ui::Layout* holder = mainTagHolder();
    Tag* tag = mainTag();
    if (!holder || !tag || isLeaving()) return;
    // The picture's download decides what the panel offers.
    if (downloadPending) return;
    closePanel(OptionsPanel::Tag);
    if (tag->tagImage.empty()) {
        uploadTagImage();
        return;
    }
    if (!togglePanel(OptionsPanel::Image, holder)) return;

    engine::ui::Layout* panel = makePanel(_layout, holder, kImagePanel);
    engine::Label* title = addTitle(_layout, panel, LocalizedText::text("edit_image_title"),
                                    panel->getContentSize().width * 0.5f - 5);
    addToggle(_layout, panel, title, tag->tagImageMobile,
              [this](engine::ui::Button* t) { enableTagImage(t); });

    const std::string key = tag->key;
    struct Piece {
        const char* label;  // its text key
        const char* name;
        std::string Tag::*field;
        const char* key;
        const char* part;
    };
    static const Piece pieces[] = {
        {"edit_image_border", "borderColorPicker", &Tag::tagImageBorderColor, "tagImageBorderColor",
         "border"},
        {"edit_image_background", "bgColorPicker", &Tag::tagImageBackgroundColor,
         "tagImageBackgroundColor", "background"},
    };
    for (int i = 0; i < 2; ++i) {
        const Piece& piece = pieces[i];
        ColorPickerView* picker =
            addPicker(panel, LocalizedText::text(piece.label), piece.name,
                      slot(_layout, panel, i, _layout.slotBottomYPicture), (*tag).*piece.field);
        engine::WeakRef<ColorPickerView> weakPicker(picker);
        picker->colorCallback = [this, key, &piece, weakPicker](const std::string& c) {
            if (!isMainTag(key)) return;
            Tag* main = mainTag();
            main->*piece.field = c;
            if (ColorPickerView* p = weakPicker.get()) p->setInitialColor(c);
            if (engine::ui::Layout* view = pictureView())
                if (engine::Node* part = view->getChildByName(piece.part))
                    part->setColor(ColorsHelper::fromHex(c));
            writeField(*main, piece.key, backend::Variant(c));
        };
    }
    addButton(_layout, panel, LocalizedText::text("edit_image_upload"), "#37CDE7",
              slot(_layout, panel, 2, _layout.slotBottomYPicture), [this] { uploadTagImage(); });
    addButton(_layout, panel, LocalizedText::text("edit_image_delete"), "#F75556",
              slot(_layout, panel, 3, _layout.slotBottomYPicture), [this] { deleteTagImage(); });
}

void EditLinksScene::enableTagImage(engine::ui::Button* toggle) {
    Tag* tag = mainTag();
    if (!tag) return;
    const bool on = !tag->tagImageMobile;
    tag->tagImageWeb = on;
    tag->tagImageMobile = on;
    writeField(*tag, "tagImageWeb", backend::Variant(on));
    writeField(*tag, "tagImageMobile", backend::Variant(on));
    showDisc(toggle, on);
}

void EditLinksScene::hidePressedContainers() {
    closePanel(OptionsPanel::Image);
    closePanel(OptionsPanel::Tag);
}

// --- picture view ---

void EditLinksScene::displayMainTagImage(engine::ui::Layout* holder) {
    Tag* tag = mainTag();
    if (!holder || !tag) return;
    const engine::Size size = holder->getContentSize();

    engine::ui::Layout* view = engine::ui::Layout::create();
    view->setName(kPictureView);
    const float side = _layout.pictureSide;
    view->setContentSize(engine::Size(side, side));
    view->setPosition(engine::Vec2(size.width * 0.5f,
                                   size.height - _layout.headBelowTop - _layout.pictureBelowHead));

    engine::Sprite* border = pictureFrame(_layout, "border", 0.5f);
    border->setColor(ColorsHelper::fromHex(tag->tagImageBorderColor));
    view->addChild(border);
    engine::Sprite* background = pictureFrame(_layout, "background", kPictureScale);
    background->setColor(ColorsHelper::fromHex(tag->tagImageBackgroundColor));
    view->addChild(background);
    engine::Sprite* image = pictureFrame(_layout, "imageView", kPictureScale);
    image->setOpacity(0);
    view->addChild(image);
    engine::Sprite* loading = pictureFrame(_layout, "loadingView", kPictureScale);
    loading->setColor(engine::Color3B(0, 0, 0));
    loading->setOpacity(200);
    engine::Sprite* spinner = engine::Sprite::create("res/icons/spinner.png");
    spinner->setScale(2);
    spinner->setPosition(loading->getContentSize().width * 0.5f,
                         loading->getContentSize().height * 0.5f);
    loading->addChild(spinner);
    loading->setVisible(false);
    view->addChild(loading);

    view->setTouchEnabled(true);
    view->setSwallowTouches(true);
    view->setPropagateTouchEvents(true);
    view->addClickEventListener([this](engine::Ref*) { showTagImageOptions(); });
    holder->addChild(view);

    if (isStoredPicture(tag->tagImage)) {
        // A download of its own, into a buffer of its own: one still running for an earlier view
        // keeps its buffer and is never looked at again.
        pictureBuffer = std::make_shared<std::vector<uint8_t>>(kPictureBufferSize);
        downloadRequest = storage()->getReferenceFromUrl(tag->tagImage).getBytes(pictureBuffer);
        downloadTagKey = tag->key;
        downloadPending = true;

        engine::Sprite* mark = engine::Sprite::create("res/bubblebg.png");
        mark->setName(kSettingsMark);
        mark->setColor(ColorsHelper::fromHex("#1fbb7e"));
        engine::Sprite* cog = engine::Sprite::create("res/update-settings.png");
        cog->setScale(2.5f);
        cog->setPosition(mark->getContentSize().width * 0.5f, mark->getContentSize().height * 0.5f);
        mark->addChild(cog);
        mark->setScale(0.45f);
        mark->setPosition(side - _layout.pictureMarkInset, _layout.pictureMarkY);
        view->addChild(mark);
        showTagImageLoading();
    } else {
        showPicturePlaceholder();
    }
}

void EditLinksScene::showPicturePlaceholder() {
    engine::ui::Layout* view = pictureView();
    Tag* tag = mainTag();
    if (!view || !tag) return;
    if (engine::Node* background = view->getChildByName("background"))
        background->setColor(ColorsHelper::fromHex(tag->tagImageBorderColor));
    engine::Node* image = view->getChildByName("imageView");
    if (!image || image->getChildByName(kPlaceholder)) return;
    engine::Sprite* placeholder = engine::Sprite::create("res/tag-image-upload.png");
    placeholder->setName(kPlaceholder);
    placeholder->setScale(3);
    placeholder->setPosition(image->getContentSize().width * 0.5f,
                             image->getContentSize().height * 0.5f);
    image->addChild(placeholder);
}

void EditLinksScene::showTagImageLoading() {
    engine::ui::Layout* view = pictureView();
    engine::Node* loading = view ? view->getChildByName("loadingView") : nullptr;
    if (!loading) return;
    loading->setVisible(true);
    loading->stopAllActions();
    loading->runAction(engine::RepeatForever::create(engine::RotateBy::create(1.5f, 360)));
}

void EditLinksScene::hideTagImageLoading() {
    engine::ui::Layout* view = pictureView();
    engine::Node* loading = view ? view->getChildByName("loadingView") : nullptr;
    if (!loading) return;
    loading->setVisible(false);
    loading->stopAllActions();
}

// --- upload and deletion ---

void EditLinksScene::uploadTagImage() {
    Tag* tag = mainTag();
    // One transfer of the picture at a time: a second would lose the first's answer.
    if (!tag || uploadPending || deletePending || isLeaving()) return;
    const std::string key = tag->key;
    QuorbHelper::getCroppedTagImage(
        [this, key](bool cancelled, const unsigned char* bytes, unsigned long size) {
            if (cancelled || !bytes) {
                QuorbHelper::showToast(LocalizedText::text(kPickDismissed));
                return;
            }
            backend::Storage* s = storage();
            if (!s || uploadPending || deletePending || isLeaving() || !userTag(key)) return;
            // The storage copies the bytes before putBytes returns: they are the host's only
            // for the length of this call.
            uploadRequest = s->getReference().child("tags/" + key + ".png").putBytes(bytes, size);
            uploadTagKey = key;
            uploadPending = true;
            if (isMainTag(key)) {
                if (engine::ui::Layout* view = pictureView())
                    for (engine::Node* parent :
                         {view->getChildByName("imageView"), static_cast<engine::Node*>(view)})
                        if (engine::Node* p =
                                parent ? parent->getChildByName(kPlaceholder) : nullptr)
                            p->removeFromParent();
                showTagImageLoading();
            }
        },
        this);
}

void EditLinksScene::deleteTagImage() {
    Tag* tag = mainTag();
    if (!tag || tag->tagImage.empty() || uploadPending || deletePending || isLeaving()) return;
    backend::Storage* s = storage();
    const backend::StorageReference stored = s && isStoredPicture(tag->tagImage)
                                                 ? s->getReferenceFromUrl(tag->tagImage)
                                                 : backend::StorageReference();
    if (!stored.isValid()) {
        // Not a picture of the bucket's: nothing to delete there; the tag just lets it go.
        pictureDeleted(tag->key);
        return;
    }
    deleteRequest = stored.deleteObject();
    deleteTagKey = tag->key;
    deletePending = true;
}

void EditLinksScene::pictureDeleted(const std::string& key) {
    std::shared_ptr<Tag> tag = userTag(key);
    if (!tag) return;
    tag->tagImage = "";
    tag->tagImageWeb = false;
    tag->tagImageMobile = false;
    writeField(*tag, "tagImage", backend::Variant(std::string()));
    writeField(*tag, "tagImageWeb", backend::Variant(false));
    writeField(*tag, "tagImageMobile", backend::Variant(false));
    if (!isMainTag(key)) return;

    closePanel(OptionsPanel::Image);
    engine::ui::Layout* view = pictureView();
    if (!view) return;
    if (engine::Node* background = view->getChildByName("background"))
        background->setColor(ColorsHelper::fromHex(tag->tagImageBorderColor));
    if (engine::Node* image = view->getChildByName("imageView")) image->removeFromParent();
    if (engine::Node* mark = view->getChildByName(kSettingsMark)) mark->removeFromParent();
    pictureShown = false;
    if (!view->getChildByName(kPlaceholder)) {
        engine::Sprite* placeholder = engine::Sprite::create("res/tag-image-upload.png");
        placeholder->setName(kPlaceholder);
        placeholder->setScale(1.3f);
        placeholder->setPosition(_layout.pictureSide * 0.5f, _layout.pictureSide * 0.5f);
        view->addChild(placeholder);
    }
}

void EditLinksScene::pictureUploaded(const std::string& key, const std::string& address) {
    std::shared_ptr<Tag> tag = userTag(key);
    if (!tag) return;
    tag->tagImage = address;
    tag->tagImageWeb = true;
    tag->tagImageMobile = true;
    writeField(*tag, "tagImage", backend::Variant(address));
    writeField(*tag, "tagImageWeb", backend::Variant(true));
    writeField(*tag, "tagImageMobile", backend::Variant(true));
    if (!isMainTag(key)) return;

    // The holder is built again, which downloads and shows the new picture. During a swap there
    // is no holder: the swap builds the new one itself.
    engine::ui::Layout* holder = mainTagHolder();
    if (!holder) return;
    holder->removeFromParent();
    pictureShown = false;
    downloadPending = false;
    panels = {};
    runAction(
        engine::Sequence::create(engine::DelayTime::create(0.1f), engine::CallFunc::create([this] {
                                     if (isLeaving() || _swapping || mainTagHolder()) return;
                                     displayMainTag();
                                 })));
}

void EditLinksScene::showDownloadedPicture(const std::vector<uint8_t>& bytes, size_t size) {
    engine::ui::Layout* view = pictureView();
    engine::Sprite* image = view ? view->getChildByName<engine::Sprite>("imageView") : nullptr;
    if (!image) return;
    const engine::Image picture =
        TagImage::roundPicture(engine::Image::decode(bytes.data(), std::min(size, bytes.size())));
    if (picture.empty()) return;
    engine::Texture* texture = engine::Texture::create(picture);
    if (!texture) return;
    // The picture fills the frame of the card picture it replaces, whatever its pixel size.
    const float frame = image->getContentSize().width * image->getScale();
    image->setTexture(texture);
    const float side = image->getContentSize().width;
    if (side > 0) image->setScale(frame / side);
    if (engine::Node* placeholder = image->getChildByName(kPlaceholder))
        placeholder->removeFromParent();
    image->setOpacity(255);
    pictureShown = true;
}

// --- description ---

void EditLinksScene::showDescriptionDialog() {
    Tag* tag = mainTag();
    if (!tag || isLeaving()) return;
    TagDescriptionDialog* dialog = TagDescriptionDialog::create();
    if (!dialog) return;
    dialog->showDataFor(*tag);
    const std::string key = tag->key;
    dialog->descriptionCallback = [this, key](const std::string& text) {
        std::shared_ptr<Tag> owner = userTag(key);
        if (!owner) return;
        owner->description = text;
        writeField(*owner, "description", backend::Variant(text));
    };
    openDialog(dialog, kOwnHeader);
}

// --- the per-frame watcher ---

void EditLinksScene::update(float /*dt*/) {
    // NOTE: the steps below may rebuild the holder; each looks its nodes up again.
    engine::RefPtr<EditLinksScene> keep(this);

    if (deletePending && !deleteRequest.isPending()) {
        deletePending = false;
        const bool deleted =
            deleteRequest.isComplete() &&
            (deleteRequest.error() == 0 ||
             deleteRequest.error() == backend::toInt(backend::ErrorCode::NotFound));
        deleteRequest = {};
        if (deleted) {
            pictureDeleted(deleteTagKey);
        } else {
            QuorbHelper::showToast(LocalizedText::text(kDeleteError));
        }
    }

    if (uploadPending && !uploadRequest.isPending()) {
        uploadPending = false;
        const backend::StorageMetadata* metadata = uploadRequest.result();
        const std::string address = metadata ? metadata->downloadUrl : std::string();
        uploadRequest = {};
        if (address.empty()) {
            // Failed, or stored without an address to show it from: the tag keeps its picture.
            QuorbHelper::showToast(LocalizedText::text(kUploadError));
            if (isMainTag(uploadTagKey)) {
                hideTagImageLoading();
                const Tag* tag = mainTag();
                if (!pictureShown && !downloadPending && !isStoredPicture(tag->tagImage))
                    showPicturePlaceholder();
            }
        } else {
            pictureUploaded(uploadTagKey, address);
        }
    }

    if (downloadPending && !downloadRequest.isPending()) {
        // Whatever the outcome, the download is over: the panel opens again and the buffer is
        // decoded at most once.
        downloadPending = false;
        const size_t* received = downloadRequest.result();
        const bool ok = received != nullptr;
        const size_t size = ok ? *received : 0;
        const std::shared_ptr<std::vector<uint8_t>> bytes = std::move(pictureBuffer);
        downloadRequest = {};  // NOTE: `received` belonged to it
        if (isMainTag(downloadTagKey)) {
            if (ok && bytes && !pictureShown) showDownloadedPicture(*bytes, size);
            if (!(uploadPending && isMainTag(uploadTagKey))) hideTagImageLoading();
        }
    }
}

}  // namespace quorb
