#pragma once

namespace quillon::cli {

// Qt's drawing needs an application object: one without a screen, made the first time.
void ensureGuiApplication();

}  // namespace quillon::cli
