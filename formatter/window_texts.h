// The formatter window's own fixed texts, as the user reads them (UTF-8).
// The texts the settings core shares with quillox-cli are Shift_JIS, in
// core/settings_texts.h.
#ifndef QUILLOX_FORMATTER_WINDOW_TEXTS_H_
#define QUILLOX_FORMATTER_WINDOW_TEXTS_H_

namespace quillox::texts {

// Captions.
inline constexpr char kApplicationTitle[] = "Quillox 95 (暫定Win95対応版)";
inline constexpr char kMainCaptionMinimized[] = "Pennisk";
inline constexpr char kMainCaptionNormal[] = "Pennisk 設定";
inline constexpr char kReportCaption[] = "報告";
inline constexpr char kSplashCaption[] = "処理中";
inline constexpr char kSplashLabel[] = "Vendra for Windows 処理中..";
inline constexpr char kAboutCaption[] = "About";
inline constexpr char kProductName[] = "Quillox 95";
inline constexpr char kCredit[] = "the Quillox project (https://quillox.example.org/)";
inline constexpr char kOpenDialogFilterName[] = "送受信ファイル";

// Captions of the message boxes, by kind.
inline constexpr char kWarningTitle[] = "警告";
inline constexpr char kInformationTitle[] = "情報";
inline constexpr char kConfirmTitle[] = "確認";
inline constexpr char kErrorTitle[] = "エラー";

// The notification sound could not be opened (missing file, a file that
// cannot be decoded, no output device).
inline constexpr char kWaveFileWrong[] = "wavefile の指定が間違っています。";
// The sound named by wavefile is longer than a notification may be.
inline constexpr char kSoundTooLong[] =
    "wavefile の音が長すぎます（通知音は 60 秒まで）。通知音なしで続けます。";
// The sound could be read, but no output device can play it.
inline constexpr char kNoSoundDevice[] =
    "音声の出力装置がないため（サウンドサーバーに接続できません）、通知音は鳴りません。";

// Texts of the window that only this program needs.
inline constexpr char kSaveFailed[] = "設定を保存できませんでした。";
inline constexpr char kIniUnreadable[] =
    "設定ファイルを読めません。既定の設定で起動します（保存すると置き換わります）。";
inline constexpr char kIniReadOnly[] =
    "設定ファイルが読み取り専用のため、保存しませんでした。保存するには、"
    "このファイルへの書き込みを許可してください。";
inline constexpr char kIniUnreadableOnSave[] =
    "設定ファイルを読めないため、保存しませんでした（ファイルの中身を失わないため）。";
// A save that changes the settings file's encoding, refused for a line
// that has no form in the new one: %1 the new encoding, %2 the old.
inline constexpr char kIniNotRewritten[] =
    "設定ファイルを %1 で書き直せないため、保存しませんでした（ファイルは元のままです）。";
inline constexpr char kIniKeyLine[] = "[%1] の %2（%3 行目）";
inline constexpr char kIniLine[] = "%1 行目";
inline constexpr char kIniLineNotSjis[] = "Shift_JIS (コードページ 932) で表せない文字があります：";
inline constexpr char kIniLineNotText[] = "%1 として読めないバイトがあります";
inline constexpr char kIniRewriteHint[] =
    "この行を直すか、文字コードを %1 に戻してから保存してください。";
inline constexpr char kRunIoError[] =
    "ファイルの読み書き中にエラーが起きたため、処理を中止しました。";
inline constexpr char kFieldNotSjis[] =
    "Shift_JIS (コードページ 932) で表せない文字があります。この文字は使えません：";
inline constexpr char kFieldNotUtf8[] = "UTF-8 で表せない文字 (対のないサロゲート) があります。";
inline constexpr char kHelpMissing[] = "ヘルプファイルが見つかりません：";
inline constexpr char kHelpFailed[] = "ヘルプを開けませんでした：";

}  // namespace quillox::texts

#endif  // QUILLOX_FORMATTER_WINDOW_TEXTS_H_
