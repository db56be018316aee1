#pragma once

// The command identifiers the window system's standard commands carry (the view's own commands
// are declared with the view).
namespace quillon::commands {

constexpr int kFileNew = 57600;
constexpr int kFileOpen = 57601;
constexpr int kFileSave = 57603;
constexpr int kFilePrintSetup = 57606;
constexpr int kFilePrint = 57607;
constexpr int kFilePrintDirect = 57608;
constexpr int kFilePrintPreview = 57609;
constexpr int kEditCopy = 57634;
constexpr int kEditCut = 57635;
constexpr int kEditPaste = 57637;
constexpr int kEditUndo = 57643;
constexpr int kAppAbout = 57664;
constexpr int kAppExit = 57665;
constexpr int kNextPane = 57680;
constexpr int kPrevPane = 57681;
// Action > Adaptive Extraction: checked, Extract Data uses the adaptive clean-up.
constexpr int kAdaptiveExtractionCommand = 32800;
// Action > Convolutional Recognition: checked, the browser recognises with the convolutional models.
constexpr int kConvolutionalRecognitionCommand = 32801;
// File > Verify Results...: opens a results file of quillon read in the verification window.
constexpr int kVerifyResultsCommand = 32804;
// The top-level menu item with no text; nothing handles it.
constexpr int kEmptyMenuItem = 32779;

}  // namespace quillon::commands
