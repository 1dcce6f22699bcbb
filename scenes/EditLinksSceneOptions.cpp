#include "scenes/EditLinksScene.h"

namespace quorb {

// The tag options of the edit links scene: the option panels, the picture view with its storage
// requests, and the description dialog. Until they are built the badge and the picture do
// nothing, and the holder has no picture view.

void EditLinksScene::showTagOptions() {}

void EditLinksScene::showTagOptionsColors() {}

void EditLinksScene::enableTagColors(engine::ui::Button*) {}

void EditLinksScene::showTagImageOptions() {}

void EditLinksScene::enableTagImage(engine::ui::Button*) {}

void EditLinksScene::hidePressedContainers() {}

void EditLinksScene::displayMainTagImage(engine::ui::Layout*, float) {}

void EditLinksScene::uploadTagImage() {}

void EditLinksScene::deleteTagImage() {}

void EditLinksScene::showTagImageLoading() {}

void EditLinksScene::hideTagImageLoading() {}

void EditLinksScene::showDescriptionDialog() {}

void EditLinksScene::update(float) {}

}  // namespace quorb
