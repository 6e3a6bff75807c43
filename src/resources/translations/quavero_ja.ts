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
        <source>&amp;Quit</source>
        <comment>FileMenuQuit</comment>
        <translation>Quaveroを終了(&amp;Q)</translation>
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
        <source>the file could not be read</source>
        <translation>ファイルを読み込めませんでした</translation>
    </message>
    <message>
        <source>a new %1 tag could not carry these fields of the file's other tags: %2</source>
        <translation>新しい%1タグには、ファイルのほかのタグの次の項目を引き継げません：%2</translation>
    </message>
    <message>
        <source>the Ogg file holds a second logical stream (serial number %1) from byte %2</source>
        <translation>Oggファイルの %2 バイト目から2つ目の論理ストリーム（シリアル番号 %1）があります</translation>
    </message>
    <message>
        <source>the tag library cannot follow the file's structure</source>
        <translation>ファイルの構造をたどれません</translation>
    </message>
    <message>
        <source>the lyrics do not fit into the file</source>
        <translation>歌詞がファイルに収まりません</translation>
    </message>
    <message>
        <source>a page of another logical Ogg stream stands at byte %1</source>
        <translation>%1 バイト目に別の論理ストリームのOggページがあります</translation>
    </message>
    <message>
        <source>the Ogg file does not start with its stream's first page</source>
        <translation>Oggファイルがストリームの最初のページで始まっていません</translation>
    </message>
    <message>
        <source>the Ogg page at byte %1 does not go on from the packet before it</source>
        <translation>%1 バイト目のOggページが前のパケットから続いていません</translation>
    </message>
    <message>
        <source>the file's structure cannot be followed</source>
        <translation>ファイルの構造をたどれません</translation>
    </message>
    <message>
        <source>the Ogg file holds a stream of a kind the program does not write lyrics into (its first packet begins with "%1")</source>
        <translation>Oggファイルには歌詞を書き込めない種類のストリームが入っています（最初のパケットは「%1」で始まります）</translation>
    </message>
</context>
<context>
    <name>trackfile::FlacBlocks</name>
    <message>
        <source>application</source>
        <translation>アプリケーション</translation>
    </message>
    <message>
        <source>comment</source>
        <translation>コメント</translation>
    </message>
    <message>
        <source>cue sheet</source>
        <translation>キューシート</translation>
    </message>
    <message>
        <source>no FLAC stream mark</source>
        <translation>FLACストリームの印がありません</translation>
    </message>
    <message>
        <source>no audio frame follows the FLAC metadata</source>
        <translation>FLACのメタデータの後に音声のフレームがありません</translation>
    </message>
    <message>
        <source>padding</source>
        <translation>パディング</translation>
    </message>
    <message>
        <source>picture</source>
        <translation>画像</translation>
    </message>
    <message>
        <source>seek table</source>
        <translation>シークテーブル</translation>
    </message>
    <message>
        <source>stream information</source>
        <translation>ストリーム情報</translation>
    </message>
    <message>
        <source>the FLAC %1 block at byte %2 declares %3 bytes, which do not end where the first frame begins</source>
        <translation>%2 バイト目のFLACの%1ブロックは %3 バイトと宣言されていますが、そこで最初のフレームが始まりません</translation>
    </message>
    <message>
        <source>the FLAC %1 block at byte %2 declares %3 bytes, which do not end where the next block begins</source>
        <translation>%2 バイト目のFLACの%1ブロックは %3 バイトと宣言されていますが、そこで次のブロックが始まりません</translation>
    </message>
    <message>
        <source>the FLAC %1 block at byte %2 declares %3 bytes, which its contents do not fill exactly</source>
        <translation>%2 バイト目のFLACの%1ブロックは %3 バイトと宣言されていますが、中身の長さと一致しません</translation>
    </message>
    <message>
        <source>the FLAC %1 block at byte %2 runs past the end of the file</source>
        <translation>%2 バイト目のFLACの%1ブロックがファイルの終わりを越えています</translation>
    </message>
    <message>
        <source>the FLAC metadata ends before its last block</source>
        <translation>FLACのメタデータが最後のブロックの前で終わっています</translation>
    </message>
    <message>
        <source>the FLAC metadata is too large to read</source>
        <translation>FLACのメタデータが大きすぎて読み込めません</translation>
    </message>
    <message>
        <source>the FLAC stream does not begin with its stream information</source>
        <translation>FLACストリームがストリーム情報で始まっていません</translation>
    </message>
    <message>
        <source>the FLAC stream information block declares %1 bytes instead of 34</source>
        <translation>FLACのストリーム情報ブロックが34バイトではなく %1 バイトと宣言されています</translation>
    </message>
    <message>
        <source>the lyrics do not fit into the FLAC comment block</source>
        <translation>歌詞がFLACのコメントブロックに収まりません</translation>
    </message>
    <message>
        <source>unknown</source>
        <translation>不明な種類の</translation>
    </message>
</context>
<context>
    <name>trackfile::ApeItems</name>
    <message>
        <source>the APE tag ending at byte %1 declares %2 bytes, which do not fit the file</source>
        <translation>%1 バイト目で終わるAPEタグは %2 バイトと宣言されていますが、ファイルに収まりません</translation>
    </message>
    <message>
        <source>the APE tag is too large to read</source>
        <translation>APEタグが大きすぎて読み込めません</translation>
    </message>
    <message>
        <source>the items of the APE tag at byte %1 do not fill it as it declares</source>
        <translation>%1 バイト目のAPEタグの項目が、宣言された大きさと一致しません</translation>
    </message>
</context>
<context>
    <name>trackfile::AsfObjects</name>
    <message>
        <source>content description</source>
        <translation>コンテンツ説明</translation>
    </message>
    <message>
        <source>extended content description</source>
        <translation>拡張コンテンツ説明</translation>
    </message>
    <message>
        <source>header</source>
        <translation>ヘッダー</translation>
    </message>
    <message>
        <source>header extension</source>
        <translation>ヘッダー拡張</translation>
    </message>
    <message>
        <source>metadata</source>
        <translation>メタデータ</translation>
    </message>
    <message>
        <source>metadata library</source>
        <translation>メタデータライブラリ</translation>
    </message>
    <message>
        <source>no ASF header object</source>
        <translation>ASFのヘッダーオブジェクトがありません</translation>
    </message>
    <message>
        <source>the ASF %1 object at byte %2 declares %3 bytes, which do not fit the header</source>
        <translation>%2 バイト目のASFの%1オブジェクトは %3 バイトと宣言されていますが、ヘッダーに収まりません</translation>
    </message>
    <message>
        <source>the ASF %1 object at byte %2 declares more than its %3 bytes hold</source>
        <translation>%2 バイト目のASFの%1オブジェクトの中身が、その %3 バイトに収まりません</translation>
    </message>
    <message>
        <source>the ASF %1 object at byte %2 is cut off</source>
        <translation>%2 バイト目のASFの%1オブジェクトが途中で切れています</translation>
    </message>
    <message>
        <source>the ASF extended content description holds as many attributes as it can</source>
        <translation>ASFの拡張コンテンツ説明にこれ以上の項目を入れられません</translation>
    </message>
    <message>
        <source>the ASF header cannot be read</source>
        <translation>ASFのヘッダーを読み取れません</translation>
    </message>
    <message>
        <source>the ASF header declares %1 objects and holds %2</source>
        <translation>ASFのヘッダーが宣言するオブジェクトの数 %1 が、実際の数 %2 と一致しません</translation>
    </message>
    <message>
        <source>the ASF header is too large to read</source>
        <translation>ASFのヘッダーが大きすぎて読み込めません</translation>
    </message>
    <message>
        <source>the ASF header object declares %1 bytes, which do not fit the file</source>
        <translation>ASFのヘッダーオブジェクトは %1 バイトと宣言されていますが、ファイルに収まりません</translation>
    </message>
    <message>
        <source>the lyrics are too long for the ASF extended content description</source>
        <translation>歌詞が長すぎてASFの拡張コンテンツ説明に収まりません</translation>
    </message>
</context>
<context>
    <name>trackfile::Mp4Items</name>
    <message>
        <source>the MP4 box at byte %1 is cut off</source>
        <translation>%1 バイト目のMP4ボックスが途中で切れています</translation>
    </message>
    <message>
        <source>the MP4 chunk offsets cannot be moved</source>
        <translation>MP4のチャンクの位置をずらせません</translation>
    </message>
    <message>
        <source>the MP4 file has no media data box</source>
        <translation>MP4ファイルにメディアデータのボックスがありません</translation>
    </message>
    <message>
        <source>the MP4 file has no movie box</source>
        <translation>MP4ファイルにムービーボックスがありません</translation>
    </message>
    <message>
        <source>the MP4 file has too many boxes to follow</source>
        <translation>MP4ファイルのボックスが多すぎてたどれません</translation>
    </message>
    <message>
        <source>the MP4 item list cannot be read</source>
        <translation>MP4のタグ項目の一覧を読み取れません</translation>
    </message>
    <message>
        <source>the MP4 movie box cannot be read</source>
        <translation>MP4のムービーボックスを読み取れません</translation>
    </message>
    <message>
        <source>the MP4 movie box is too large to read</source>
        <translation>MP4のムービーボックスが大きすぎて読み込めません</translation>
    </message>
    <message>
        <source>the MP4 tag cannot grow</source>
        <translation>MP4のタグを大きくできません</translation>
    </message>
    <message>
        <source>the size of the MP4 box "%1" at byte %2 does not fit the file</source>
        <translation>%2 バイト目のMP4ボックス“%1”の大きさがファイルに収まりません</translation>
    </message>
    <message>
        <source>the size of the MP4 box at byte %1 (in "%2") does not fit its box</source>
        <translation>%1 バイト目のMP4ボックス（“%2”の中）の大きさが、それを含むボックスに収まりません</translation>
    </message>
    <message>
        <source>a chunk of the MP4 sample table lies at byte %1, outside the media data</source>
        <translation>MP4のサンプルテーブルのチャンクが %1 バイト目の、メディアデータの外にあります</translation>
    </message>
    <message>
        <source>the MP4 movie fragments are too large to read</source>
        <translation>MP4のムービーフラグメントが大きすぎて読み込めません</translation>
    </message>
    <message>
        <source>the MP4 movie fragment at byte %1 places its samples at byte %2, outside the media data</source>
        <translation>%1 バイト目のMP4ムービーフラグメントは、音声データを %2 バイト目（メディアデータの外）にあるとしています</translation>
    </message>
</context>
<context>
    <name>trackfile::OggPages</name>
    <message>
        <source>a second logical Ogg stream starts at byte %1, within the header packets</source>
        <translation>ヘッダーパケットの途中の %1 バイト目から2つ目の論理Oggストリームが始まっています</translation>
    </message>
    <message>
        <source>the Ogg comment packet does not hold a comment</source>
        <translation>Oggのコメントパケットにコメントがありません</translation>
    </message>
    <message>
        <source>the Ogg file does not start with a page</source>
        <translation>OggファイルがOggページで始まっていません</translation>
    </message>
    <message>
        <source>the Ogg header packets are too large to read</source>
        <translation>Oggのヘッダーパケットが大きすぎて読み込めません</translation>
    </message>
    <message>
        <source>the Ogg header packets share their last page with the audio</source>
        <translation>Oggのヘッダーパケットの最後のページに音声も入っています</translation>
    </message>
    <message>
        <source>the Ogg identification header shares its page with other packets</source>
        <translation>Oggの識別ヘッダーのページにほかのパケットも入っています</translation>
    </message>
    <message>
        <source>the Ogg page at byte %1 does not go on from the packet before it</source>
        <translation>%1 バイト目のOggページが前のパケットから続いていません</translation>
    </message>
    <message>
        <source>the Ogg stream does not start with its first page</source>
        <translation>Oggストリームが最初のページで始まっていません</translation>
    </message>
    <message>
        <source>the Ogg stream ends within its header packets at byte %1</source>
        <translation>Oggストリームが %1 バイト目、ヘッダーパケットの途中で終わっています</translation>
    </message>
    <message>
        <source>the Ogg stream has an empty header packet at byte %1</source>
        <translation>Oggストリームの %1 バイト目に空のヘッダーパケットがあります</translation>
    </message>
    <message>
        <source>the lyrics do not fit into the Ogg FLAC comment block</source>
        <translation>歌詞がOgg FLACのコメントブロックに収まりません</translation>
    </message>
    <message>
        <source>the Ogg header page at byte %1 fails its checksum</source>
        <translation>%1 バイト目のOggヘッダーページのチェックサムが一致しません</translation>
    </message>
</context>
<context>
    <name>trackfile::TagFields</name>
    <message>
        <source>FLAC %1 block %2</source>
        <translation>FLACの%1ブロック %2</translation>
    </message>
    <message>
        <source>FLAC comment block %1</source>
        <translation>FLACのコメントブロック %1</translation>
    </message>
    <message>
        <source>Ogg comment</source>
        <translation>Oggのコメント</translation>
    </message>
    <message>
        <source>the file could not be read</source>
        <translation>ファイルを読み込めませんでした</translation>
    </message>
    <message>
        <source>the new %1 tag would hold more than the file's other tags do</source>
        <translation>新しい%1タグが、ファイルのほかのタグにない項目を持つことになります</translation>
    </message>
    <message>
        <source>the new %1 tag would not hold %2 as the file's other tags do</source>
        <translation>新しい%1タグの%2が、ファイルのほかのタグと同じになりません</translation>
    </message>
    <message>
        <source>the tags are too large to read</source>
        <translation>タグが大きすぎて読み込めません</translation>
    </message>
    <message>
        <source>the tags could not be read</source>
        <translation>タグを読み取れません</translation>
    </message>
    <message>
        <source>the write would change %1 in the %2 tag</source>
        <translation>書き込むと%2タグの%1が変わってしまいます</translation>
    </message>
    <message>
        <source>the write would drop the %1 tag</source>
        <translation>書き込むと%1タグが失われてしまいます</translation>
    </message>
    <message>
        <source>the write would move the %1 tag</source>
        <translation>書き込むと%1タグの位置が変わってしまいます</translation>
    </message>
    <message>
        <source>ID3v2 %1</source>
        <translation>%1 番目のID3v2</translation>
    </message>
    <message>
        <source>ID3v2 tag %1: %2</source>
        <translation>%1 番目のID3v2タグ：%2</translation>
    </message>
    <message>
        <source>title</source>
        <translation>タイトル</translation>
    </message>
    <message>
        <source>artist</source>
        <translation>アーティスト</translation>
    </message>
    <message>
        <source>album</source>
        <translation>アルバム</translation>
    </message>
    <message>
        <source>year</source>
        <translation>年</translation>
    </message>
    <message>
        <source>comment</source>
        <translation>コメント</translation>
    </message>
    <message>
        <source>track</source>
        <translation>トラック番号</translation>
    </message>
    <message>
        <source>genre</source>
        <translation>ジャンル</translation>
    </message>
    <message>
        <source>vendor</source>
        <translation>ベンダー文字列</translation>
    </message>
    <message>
        <source>data</source>
        <translation>データ</translation>
    </message>
    <message>
        <source>tag</source>
        <translation>タグ全体</translation>
    </message>
    <message>
        <source>version and flags</source>
        <translation>バージョンとフラグ</translation>
    </message>
</context>
<context>
    <name>trackfile::TrailingTags</name>
    <message>
        <source>the footer of the APE tag at the end of the file does not lead back to its header at byte %1</source>
        <translation>ファイル末尾のAPEタグのフッターが、%1 バイト目にあるはずのヘッダーを指していません</translation>
    </message>
    <message>
        <source>the items of the APE tag at byte %1 do not fill it as its footer declares</source>
        <translation>%1 バイト目のAPEタグの項目が、フッターの宣言どおりにタグを満たしていません</translation>
    </message>
</context>
<context>
    <name>trackfile::Id3v2Splice</name>
    <message>
        <source>unreadable ID3v2 tag</source>
        <translation>ID3v2タグを読み取れません</translation>
    </message>
    <message>
        <source>ID3v2 tag of an unknown version</source>
        <translation>未知の版のID3v2タグです</translation>
    </message>
    <message>
        <source>the ID3v2.2 tag holds frames that no later version has a form for: %1</source>
        <translation>ID3v2.2タグに、後の版で表せないフレームがあります：%1</translation>
    </message>
</context>
<context>
    <name>trackfile::RiffChunks</name>
    <message>
        <source>the file ends within its first chunk's header</source>
        <translation>ファイルが最初のチャンクのヘッダの途中で終わっています</translation>
    </message>
    <message>
        <source>the %1 chunk declares %2 bytes, more than the file holds</source>
        <translation>%1チャンクは %2 バイトと宣言されていますが、ファイルにはそれだけありません</translation>
    </message>
    <message>
        <source>the chunk at byte %1 is cut off by the end of its form</source>
        <translation>%1 バイト目のチャンクがフォームの終わりで切れています</translation>
    </message>
    <message>
        <source>the chunk "%1" at byte %2 declares %3 bytes, which run past the end of its form</source>
        <translation>%2 バイト目のチャンク“%1”は %3 バイトと宣言されていますが、フォームの終わりを越えています</translation>
    </message>
    <message>
        <source>the file holds two ID3 chunks</source>
        <translation>ファイルにID3チャンクが2つあります</translation>
    </message>
    <message>
        <source>the ID3 chunk is too large to read</source>
        <translation>ID3チャンクが大きすぎて読み込めません</translation>
    </message>
    <message>
        <source>the file is a WAV of 64-bit sizes (%1), which the program does not write lyrics into</source>
        <translation>ファイルは64ビットのサイズを持つWAV（%1）で、歌詞を書き込めない形式です</translation>
    </message>
    <message>
        <source>the data chunk of the WAV file holds no audio</source>
        <translation>WAVファイルのdataチャンクに音声データがありません</translation>
    </message>
    <message>
        <source>the audio of the WAV file is too large for its sizes</source>
        <translation>WAVファイルの音声データがWAVのサイズで表せないほど大きすぎます</translation>
    </message>
    <message>
        <source>the LIST chunk at byte %1 declares %2 bytes, fewer than the 4 that name its kind</source>
        <translation>%1 バイト目のLISTチャンクは %2 バイトと宣言されていて、種類を示す4バイトに足りません</translation>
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
