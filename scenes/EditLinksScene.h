#pragma once

#include "backend/contract/Future.h"
#include "backend/contract/StorageMetadata.h"
#include "model/Link.h"
#include "model/Tag.h"
#include "scenes/DrawerScreen.h"
#include "scenes/EditLinksLayout.h"
#include "widgets/EditLinkItem.h"

#include <cstddef>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

namespace engine {
class Node;
class Ref;
class Scene;
namespace ui {
class Button;
class Layout;
class ScrollView;
}  // namespace ui
}  // namespace engine

namespace quorb {

class QuorbTag;

// The screen on which a signed-in person edits one of their tags: the main tag in a large panel
// (badge, category, picture, save button) above the list of its links, and along the bottom a
// strip of the person's other tags that swap places with the main tag when touched.
//
// The key of the tag to edit comes in the local store's editTagKey (emptied when the scene is
// built); with none the person's first tag is edited. A person without any tag is sent on to the
// tag creation scene.
//
// tagList holds the local store's own records (shared, not copied): every edit goes to them and
// through the local store to the database. The scene is rebuilt in parts: the link list after an
// add or a delete, the main tag holder after a swap or a new picture.
//
// Children: "gradientBackground", "navigationBar", "navigationDrawer" (z-order 999),
// "mainTagHolder" holding "mainTag", "categoryButton", "saveTagButton", "linksContainer", the
// picture view "layout" and the option panels "tagEditContainer" / "tagImageEditContainer";
// "pageViewController" (the strip). Dialogs open at z-order 1000.
//
// The tag options (the two option panels, the picture view and its storage requests, the
// description dialog and the per-frame picture watcher) live in EditLinksSceneOptions.cpp.
class EditLinksScene : public DrawerScreen {
public:
    // The most links a tag has; with as many the list shows no add row.
    static constexpr int kMaxLinks = 9;
    // Row pitch of the link list and the distance of the first row's centre from the list's top.
    static constexpr float kRowPitch = 20.0f;
    static constexpr float kFirstRowOffset = 13.0f;
    // The height an option panel takes from the link list while it is open.
    static constexpr float kOptionsPanelHeight = 80.0f;
    // Size of the buffer the tag picture is downloaded into, and so the largest picture shown.
    static constexpr size_t kPictureBufferSize = 1048576;

    static engine::Scene* createScene();
    static EditLinksScene* create();

    // --- main tag and links ---
    void displayUserTags();
    void displayMainTag();
    void displayMainTagLinks(engine::ui::Layout* holder);
    // Changes the height of "linksContainer" by `delta` points (negative: smaller), keeping its
    // bottom edge and every row reachable; the option panels call it with -80 and +80.
    void resizeLinksContainer(float delta);
    void displayOtherTags();
    void swapTags(QuorbTag* badge);
    void saveButtonClicked(engine::Ref* sender);

    // --- navigation ---
    // The plus button: the home scene searching the main tag; the shuffle button: the home
    // scene, which discovers.
    void navQuorbPressed() override;
    void discoverTag() override;

    // --- tag options (EditLinksSceneOptions.cpp) ---
    void showTagOptions();
    void showTagOptionsColors();
    void enableTagColors(engine::ui::Button* toggle);
    void showTagImageOptions();
    void enableTagImage(engine::ui::Button* toggle);
    void hidePressedContainers();
    void displayMainTagImage(engine::ui::Layout* holder);
    void uploadTagImage();
    void deleteTagImage();
    void showTagImageLoading();
    void hideTagImageLoading();
    void showDescriptionDialog();
    // The per-frame watcher of the picture's storage requests.
    void update(float dt) override;

    // The main tag (the first entry of tagList), or nullptr when the list is empty.
    Tag* mainTag() const;
    void onEnter() override;

    // The person's tags, the main tag first: the local store's own records.
    std::vector<std::shared_ptr<Tag>> tagList;
    // Set when a link was just added: the next build of the link list opens its editor.
    bool openNewLinkEditor = false;

    // --- picture state (tag options) ---
    // One storage request for the picture. Invariant: `pending` from the start of the request
    // until the per-frame watcher has taken its end, and then `request` is reset; `tagKey` is the
    // tag it was started for.
    template <typename T>
    struct Transfer {
        backend::Future<T> request;
        bool pending = false;
        std::string tagKey;
    };
    // The download also owns the buffer it writes into until it completes; shared, so that a
    // download outliving the scene still has somewhere to write.
    struct Download : Transfer<size_t> {
        std::shared_ptr<std::vector<uint8_t>> buffer;
    };
    Download download;
    Transfer<backend::StorageMetadata> upload;
    // Invariant: an upload and a deletion never run together (the buttons wait for both).
    Transfer<void> deletion;
    // Which option panel is open under the badge: at most one, and while one is the link list is
    // kOptionsPanelHeight shorter.
    struct Panels {
        bool tagOptions = false;
        bool imageOptions = false;
    };
    Panels panels;
    // The picture view shows a downloaded picture (not the placeholder).
    bool pictureShown = false;

    // The names of the scene's documents, forwarding to the records above.
    backend::Future<size_t>& downloadRequest = download.request;
    backend::Future<void>& deleteRequest = deletion.request;
    backend::Future<backend::StorageMetadata>& uploadRequest = upload.request;
    std::shared_ptr<std::vector<uint8_t>>& pictureBuffer = download.buffer;
    bool& downloadPending = download.pending;
    bool& tagOptionsOpen = panels.tagOptions;
    bool& imageOptionsOpen = panels.imageOptions;
    bool& deletePending = deletion.pending;
    bool& uploadPending = upload.pending;
    std::string& downloadTagKey = download.tagKey;
    std::string& uploadTagKey = upload.tagKey;
    std::string& deleteTagKey = deletion.tagKey;

protected:
    EditLinksScene() = default;
    bool init() override;

private:
    engine::ui::Layout* mainTagHolder() const;
    engine::ui::ScrollView* linksContainer() const;
    // The rows of the link list from the top, at the list's current height.
    void layoutLinkRows(engine::ui::ScrollView* view);
    void linkItemAction(EditLinkItem* item, E_EDIT_LINK_WHICH which);
    void addItemAction(E_EDIT_LINK_WHICH which);
    void linkSaved(EditLinkItem* item, const Link& saved);
    void rebuildLinkList();

    // The drawer base's hooks: the account dialog's my-tags button does nothing here, a deletion
    // is logged by the tag's key and is followed by a new scene (tag creation without tags left).
    void myTagsPressed() override {}
    std::string deletionLogValue(const Tag& tag) const override { return tag.key; }
    void tagDeleted() override;

    // Tag options (EditLinksSceneOptions.cpp).
    std::shared_ptr<Tag> userTag(const std::string& key) const;
    bool isMainTag(const std::string& key) const;
    engine::ui::Layout* pictureView() const;
    enum class OptionsPanel { Tag, Image };
    // Removes the panel when it is open and gives the link list its height back.
    void closePanel(OptionsPanel panel);
    // Opens the closed panel or closes the open one (the link list giving or taking back its
    // height); `holder` holds the panel. Returns whether the panel is now open, still to be built.
    bool togglePanel(OptionsPanel panel, engine::ui::Layout* holder);
    void showPicturePlaceholder();
    void showDownloadedPicture(const std::vector<uint8_t>& bytes, size_t size);
    void pictureUploaded(const std::string& key, const std::string& address);
    void pictureDeleted(const std::string& key);

    // The scene's geometry on its visible area, read at init.
    EditLinksLayout _layout;
    // A swap's 0.1 s holder animation is running: a second swap meanwhile is ignored.
    bool _swapping = false;
};

}  // namespace quorb
