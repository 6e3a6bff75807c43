<?xml version="1.0" encoding="utf-8"?>
<!DOCTYPE TS>
<TS version="2.1" language="ja_JP" sourcelanguage="en_US">
<context>
    <name>modMenu</name>
    <message>
        <source>&amp;File</source>
        <comment>FileMenu</comment>
        <translation>ファイル(&amp;F)</translation>
    </message>
    <message>
        <source>&amp;Close</source>
        <comment>FileMenuClose</comment>
        <translation>閉じる(&amp;C)</translation>
    </message>
    <message>
        <source>&amp;Search Lyrics...</source>
        <comment>FileMenuSearch</comment>
        <translation>歌詞を検索(&amp;S)...</translation>
    </message>
    <message>
        <source>&amp;Main Window</source>
        <comment>FileMenuShowMain</comment>
        <translation>メインウインドウ(&amp;M)</translation>
    </message>
    <message>
        <source>Page Set&amp;up...</source>
        <comment>FileMenuPageSetup</comment>
        <translation>ページ設定(&amp;U)...</translation>
    </message>
    <message>
        <source>&amp;Preferences...</source>
        <comment>FileMenuPrefs</comment>
        <translation>環境設定(&amp;P)...</translation>
    </message>
    <message>
        <source>Quit</source>
        <comment>FileMenuQuit</comment>
        <translation>Quaveroを終了</translation>
    </message>
    <message>
        <source>&amp;Edit</source>
        <comment>EditMenu</comment>
        <translation>編集(&amp;E)</translation>
    </message>
    <message>
        <source>&amp;Undo</source>
        <comment>EditMenuUndo</comment>
        <translation>取り消す(&amp;U)</translation>
    </message>
    <message>
        <source>Cu&amp;t</source>
        <comment>EditMenuCut</comment>
        <translation>切り取り(&amp;T)</translation>
    </message>
    <message>
        <source>&amp;Copy</source>
        <comment>EditMenuCopy</comment>
        <translation>コピー(&amp;C)</translation>
    </message>
    <message>
        <source>&amp;Paste</source>
        <comment>EditMenuPaste</comment>
        <translation>貼り付け(&amp;P)</translation>
    </message>
    <message>
        <source>&amp;Delete</source>
        <comment>EditMenuClear</comment>
        <translation>削除(&amp;D)</translation>
    </message>
    <message>
        <source>Select &amp;All</source>
        <comment>EditMenuSelectAll</comment>
        <translation>すべてを選択(&amp;A)</translation>
    </message>
    <message>
        <source>&amp;Lyrics</source>
        <comment>LyricsMenu</comment>
        <translation>歌詞(&amp;L)</translation>
    </message>
    <message>
        <source>&amp;Copy</source>
        <comment>LyricsMenuCopy</comment>
        <translation>歌詞をコピー(&amp;C)</translation>
    </message>
    <message>
        <source>&amp;Save</source>
        <comment>LyricsMenuSave</comment>
        <translation>保存(&amp;S)</translation>
    </message>
    <message>
        <source>&amp;Save</source>
        <comment>LyricsMenuSave_Save</comment>
        <translation>保存(&amp;S)</translation>
    </message>
    <message>
        <source>Save &amp;As...</source>
        <comment>LyricsMenuSave_SaveAs</comment>
        <translation>名前を付けて保存(&amp;A)...</translation>
    </message>
    <message>
        <source>Save to &amp;iPod</source>
        <comment>LyricsMenuSave_SaveToiPod</comment>
        <translation>iPodに保存(&amp;I)</translation>
    </message>
    <message>
        <source>Print Pre&amp;view</source>
        <comment>LyricsMenuPrintPreview</comment>
        <translation>印刷プレビュー(&amp;V)</translation>
    </message>
    <message>
        <source>&amp;Print...</source>
        <comment>LyricsMenuPrint</comment>
        <translation>印刷(&amp;P)...</translation>
    </message>
    <message>
        <source>&amp;Reload</source>
        <comment>LyricsMenuReload</comment>
        <translation>再読み込み(&amp;R)</translation>
    </message>
    <message>
        <source>&amp;Stop</source>
        <comment>LyricsMenuStop</comment>
        <translation>中止(&amp;S)</translation>
    </message>
    <message>
        <source>Lin&amp;ks</source>
        <comment>LinkMenu</comment>
        <translation>リンク(&amp;K)</translation>
    </message>
    <message>
        <source>&amp;Search</source>
        <comment>SearchMenu</comment>
        <translation>検索(&amp;S)</translation>
    </message>
    <message>
        <source>&amp;iTunes</source>
        <comment>iTunesMenu</comment>
        <translation>プレーヤー(&amp;M)</translation>
    </message>
    <message>
        <source>&amp;Apply to Current Track</source>
        <comment>iTunesMenuApply</comment>
        <translation>再生中の曲に適用(&amp;A)</translation>
    </message>
    <message>
        <source>&amp;Next Track</source>
        <comment>iTunesMenuGoNext</comment>
        <translation>次の曲(&amp;N)</translation>
    </message>
    <message>
        <source>&amp;Back Track</source>
        <comment>iTunesMenuGoPrev</comment>
        <translation>前の曲(&amp;B)</translation>
    </message>
    <message>
        <source>&amp;Execute</source>
        <comment>iTunesMenuExecute</comment>
        <translation>プレーヤーを起動(&amp;E)</translation>
    </message>
    <message>
        <source>Install iTunes Scripts…</source>
        <comment>iTunesMenuScripts</comment>
        <translation>プレーヤー用スクリプトをインストール…</translation>
    </message>
    <message>
        <source>&amp;Music</source>
        <comment>iTunesMenu_MusicMenu</comment>
        <translation>プレーヤー(&amp;M)</translation>
    </message>
    <message>
        <source>Install Music Scripts…</source>
        <comment>iTunesMenu_MusicMenuScripts</comment>
        <translation>プレーヤー用スクリプトをインストール…</translation>
    </message>
    <message>
        <source>&amp;Help</source>
        <comment>HelpMenu</comment>
        <translation>ヘルプ(&amp;H)</translation>
    </message>
    <message>
        <source>Quavero &amp;Help</source>
        <comment>HelpMenuQVHelp</comment>
        <translation>Quaveroヘルプ(&amp;H)</translation>
    </message>
    <message>
        <source>&amp;About Quavero...</source>
        <comment>HelpMenuAboutQV</comment>
        <translation>Quaveroについて(&amp;A)...</translation>
    </message>
    <message>
        <source>&amp;Support</source>
        <comment>HelpMenuGoSupport</comment>
        <translation>サポート(&amp;S)</translation>
    </message>
    <message>
        <source>&amp;Donate to Project</source>
        <comment>HelpMenuGoDonate</comment>
        <translation>プロジェクトに寄付(&amp;D)</translation>
    </message>
    <message>
        <source>Official &amp;X/Twitter</source>
        <comment>HelpMenuGoTwitter</comment>
        <translation>公式X/Twitter(&amp;X)</translation>
    </message>
    <message>
        <source>&amp;Report Problem...</source>
        <comment>HelpMenuReportProblem</comment>
        <translation>問題を報告(&amp;R)...</translation>
    </message>
</context>
<context>
    <name>modContextualMenu</name>
    <message>
        <source>Download</source>
        <comment>kListMenuDownload</comment>
        <translation>ダウンロード</translation>
    </message>
    <message>
        <source>Download All</source>
        <comment>kListMenuDownloadAll</comment>
        <translation>すべてダウンロード</translation>
    </message>
    <message>
        <source>Filter by Artist</source>
        <comment>kListMenuArtistFilter</comment>
        <translation>このアーティストで絞り込む</translation>
    </message>
    <message>
        <source>Cancel Filter</source>
        <comment>kListMenuCancelArtist</comment>
        <translation>絞り込みを解除</translation>
    </message>
    <message>
        <source>Copy URL</source>
        <comment>kListMenuCopyURL</comment>
        <translation>URLをコピー</translation>
    </message>
    <message>
        <source>Open URL</source>
        <comment>kListMenuShowURL</comment>
        <translation>URLを開く</translation>
    </message>
    <message>
        <source>Reset Columns To Default</source>
        <comment>kListMenuResetColumnsToDefault</comment>
        <translation>列を初期設定に戻す</translation>
    </message>
    <message>
        <source>Cu&amp;t</source>
        <comment>EditMenuCut</comment>
        <translation>切り取り(&amp;T)</translation>
    </message>
    <message>
        <source>&amp;Copy</source>
        <comment>EditMenuCopy</comment>
        <translation>コピー(&amp;C)</translation>
    </message>
    <message>
        <source>&amp;Paste</source>
        <comment>EditMenuPaste</comment>
        <translation>貼り付け(&amp;P)</translation>
    </message>
</context>
<context>
    <name>modToolbar</name>
    <message>
        <source>Search</source>
        <translation>検索</translation>
    </message>
    <message>
        <source>Save</source>
        <translation>保存</translation>
    </message>
    <message>
        <source>Print</source>
        <translation>印刷</translation>
    </message>
    <message>
        <source>Apply</source>
        <translation>適用</translation>
    </message>
    <message>
        <source>Stop</source>
        <translation>中止</translation>
    </message>
</context>
<context>
    <name>modMsg</name>
    <message>
        <source>Error</source>
        <translation>エラー</translation>
    </message>
    <message>
        <source>Notification</source>
        <translation>お知らせ</translation>
    </message>
    <message>
        <source>Retry Confirmation</source>
        <translation>再試行の確認</translation>
    </message>
</context>
<context>
    <name>winSearch</name>
    <message>
        <source>Type what you want and hit Return key to start searching lyrics</source>
        <translation>キーワードを入力して Return キーを押すと歌詞を検索します</translation>
    </message>
    <message>
        <source>Hit Esc key to cancel the search</source>
        <translation>Esc キーを押すと検索を中止します</translation>
    </message>
    <message>
        <source>Lyrics</source>
        <translation>歌詞</translation>
    </message>
</context>
<context>
    <name>winPrintPreview</name>
    <message>
        <source>Actual Size</source>
        <translation>実際のサイズ</translation>
    </message>
    <message>
        <source>&amp;Next</source>
        <translation>次へ(&amp;N)</translation>
    </message>
    <message>
        <source>&amp;Previous</source>
        <translation>前へ(&amp;P)</translation>
    </message>
    <message>
        <source>Print Preview (Page %0 of %1)</source>
        <translation>印刷プレビュー（%0 / %1 ページ）</translation>
    </message>
    <message>
        <source>%0%</source>
        <translation>%0%</translation>
    </message>
</context>
<context>
    <name>modiTunes</name>
    <message>
        <source>Music</source>
        <comment>kProductNameMusic</comment>
        <translation>プレーヤー</translation>
    </message>
    <message>
        <source>Music Scripts</source>
        <comment>kScriptsProductName</comment>
        <translation>プレーヤー用スクリプト</translation>
    </message>
</context>
<context>
    <name>winAutomationPermission</name>
    <message>
        <source>Need your permission to integrate with MusicApp.</source>
        <comment>kHeading</comment>
        <translation>MusicAppとの連携には許可が必要です。</translation>
    </message>
    <message>
        <source>You need to grant the automation permission to Quavero to allow integration with MusicApp.
To grant the automation permission:

1. Open “Security &amp;&amp; Privacy” in “System Preferences”.
2. Go to “Privacy” tab.
3. Select “Automation” from the list on the left.
4. Check “MusicApp” under “Quavero” in the list on the right.</source>
        <comment>kDescription</comment>
        <translation>MusicAppと連携するには、Quaveroにオートメーションの許可を与える必要があります。
許可を与えるには:

1. “システム環境設定”の“セキュリティとプライバシー”を開きます。
2. “プライバシー”タブを選びます。
3. 左のリストから“オートメーション”を選びます。
4. 右のリストで“Quavero”の下の“MusicApp”にチェックを付けます。</translation>
    </message>
    <message>
        <source>Open “Security &amp;&amp; Privacy”</source>
        <comment>kButton</comment>
        <translation>“セキュリティとプライバシー”を開く</translation>
    </message>
</context>
<context>
    <name>winAbout</name>
    <message>
        <source>Version %1</source>
        <translation>バージョン %1</translation>
    </message>
    <message>
        <source>Development</source>
        <translation>開発版</translation>
    </message>
    <message>
        <source>Alpha</source>
        <translation>アルファ版</translation>
    </message>
    <message>
        <source>Beta</source>
        <translation>ベータ版</translation>
    </message>
    <message>
        <source>Unknown</source>
        <translation>不明な段階</translation>
    </message>
    <message>
        <source>Copyright © 2026 the Quavero developers</source>
        <translation>著作権 © 2026 Quavero開発者</translation>
    </message>
    <message>
        <source>Graphics &amp; Icons Designed by the Quavero developers</source>
        <translation>グラフィックとアイコンのデザイン：Quavero開発者</translation>
    </message>
    <message>
        <source>Toolbar Icons Provided by the Quavero developers</source>
        <translation>ツールバーのアイコン提供：Quavero開発者</translation>
    </message>
    <message>
        <source>Thank you for the pictures that give this program its face.</source>
        <translation>このプログラムの顔となる絵を描いてくださった方々に感謝します。</translation>
    </message>
</context>
<context>
    <name>App</name>
    <message>
        <source>Noto Sans CJK JP</source>
        <translation>Noto Sans CJK JP</translation>
    </message>
    <message>
        <source>Noto Sans Mono CJK JP</source>
        <translation>Noto Sans Mono CJK JP</translation>
    </message>
</context>
<context>
    <name>trackfile::LocalTrack</name>
    <message>
        <source>not a local file address</source>
        <translation>ローカルのファイルのアドレスではありません</translation>
    </message>
    <message>
        <source>a file on another host</source>
        <translation>別のコンピュータ上のファイルです</translation>
    </message>
    <message>
        <source>the file could not be read</source>
        <translation>ファイルを読み込めませんでした</translation>
    </message>
    <message>
        <source>the file does not exist</source>
        <translation>ファイルがありません</translation>
    </message>
    <message>
        <source>not a regular readable file</source>
        <translation>読み込める通常のファイルではありません</translation>
    </message>
    <message>
        <source>the file is read-only</source>
        <translation>ファイルは読み込み専用です</translation>
    </message>
</context>
<context>
    <name>trackfile::TagLibLyricsStore</name>
    <message>
        <source>ID3v2 tag not at the start of the file</source>
        <translation>ID3v2タグがファイルの先頭にありません</translation>
    </message>
    <message>
        <source>the lyrics do not fit into the ID3v2 tag</source>
        <translation>歌詞がID3v2タグに収まりません</translation>
    </message>
    <message>
        <source>FLAC file with an ID3v2 tag</source>
        <translation>ID3v2タグの付いたFLACファイルです</translation>
    </message>
    <message>
        <source>Ogg FLAC file without a comment block</source>
        <translation>コメントブロックのないOgg FLACファイルです</translation>
    </message>
    <message>
        <source>a format without a lyrics field</source>
        <translation>歌詞の欄がない形式です</translation>
    </message>
    <message>
        <source>not an audio file that can be read</source>
        <translation>読み込める音声ファイルではありません</translation>
    </message>
    <message>
        <source>the file's start does not match its kind</source>
        <translation>ファイルの先頭がファイル名の示す形式と一致しません</translation>
    </message>
    <message>
        <source>the tags are too large to read</source>
        <translation>タグが大きすぎて読み込めません</translation>
    </message>
    <message>
        <source>the file could not be saved</source>
        <translation>ファイルを保存できませんでした</translation>
    </message>
    <message>
        <source>the file could not be read</source>
        <translation>ファイルを読み込めませんでした</translation>
    </message>
</context>
<context>
    <name>trackfile::Id3v2Splice</name>
    <message>
        <source>unreadable ID3v2 tag</source>
        <translation>ID3v2タグを読み取れません</translation>
    </message>
    <message>
        <source>ID3v2 tag of a version that cannot be kept</source>
        <translation>保持できない版のID3v2タグです</translation>
    </message>
    <message>
        <source>ID3v2 tag with unsynchronisation, an extended header or a footer</source>
        <translation>非同期化、拡張ヘッダーまたはフッターのあるID3v2タグです</translation>
    </message>
</context>
<context>
    <name>QVXService</name>
    <message>
        <source>Quavero has not finished starting.</source>
        <translation>Quaveroの起動が終わっていません。</translation>
    </message>
    <message>
        <source>Quavero is waiting for you to accept its terms of use.</source>
        <translation>Quaveroは利用規約への同意を待っています。</translation>
    </message>
    <message>
        <source>Quavero is waiting for you to finish its tutorial.</source>
        <translation>Quaveroはチュートリアルの完了を待っています。</translation>
    </message>
    <message>
        <source>Quavero is waiting for you to answer a message it showed as it started.</source>
        <translation>Quaveroは起動時に表示したメッセージへの応答を待っています。</translation>
    </message>
</context>
</TS>
