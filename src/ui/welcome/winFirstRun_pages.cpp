/*
 * Builds the list of tutorial pages afresh on each call, putting the player's name into the
 * welcome text and a support sentence chosen from the settings into the page on questions. The
 * order of the list is the order of the pages, while the numbers in the label names skip 1 and 4
 * and are no positions. winFirstRun makes one sheet per entry and finds STPage5 and STPage6 by
 * name to add their controls, so those names must match on both sides.
 */
#include "ui/welcome/winFirstRun_pages.h"

#include "util/ServiceSettings.h"

namespace {

// What the Help menu's Support item offers: the maker's support page where this copy names one, else
// nothing that the page could promise.
QString SupportSentence() {
  // An empty host selects the second text, which tells the user that no support page is
  // configured.
  if (!ServiceSettings::Value(QStringLiteral("maker/redirect_host")).isEmpty())
    return QStringLiteral(
        "それでも分からないことがあったら、同じ“ヘルプ”メニューの“サポート”を選んでください。よくある質問の一覧"
        "や、サポートフォーラムをご用意しています。また、ご意見・ご感想・バグのご報告なども、こちらで承ります。");
  return QStringLiteral(
      "このQuaveroにはサポートのページが設定されていないため、よくある質問やサポートフォーラムはご用意して"
      "いません（同じ“ヘルプ”メニューの“サポート”は、サポートのページが設定されているときに使えます）。");
}

}  // namespace

// The name is followed directly by "やiPodとの", so it must be a bare noun without a particle. The
// texts of STPage5 and STPage6 must stay short: within a label 209 pixels high, the proxy button
// starts 185 pixels down and the first check box 112.
QList<TutorialPage> TutorialPages(const QString& playerName) {
  return {
      {"STTitle0", "STPage0", QStringLiteral("Quaveroへようこそ！"),
       QStringLiteral("　Quaveroは、歌詞サイトから歌詞データを検索して、ダウンロードするアプリケーションです。") +
           playerName +
           QStringLiteral(
               "やiPodとの連携機能も搭載されています。\n\n"
               "　このチュートリアル画面は、Quaveroをはじめてお使いの場合に表示されます。チュートリアルでは、"
               "いくつかの設定や注意事項をご案内します。\n\n"
               "　それでは、“次のページ”をクリックしてください。")},
      {"STTitle2", "STPage2", QStringLiteral("著作権について"),
       QStringLiteral(
           "　Quaveroで入手できる歌詞は著作権法によって保護されているため、個人で楽しむためだけに利用できます"
           "。\n\n"
           "　次のような行為は著作権法違反となり、罰せられる可能性があります。絶対におやめください。\n\n"
           "　　● 歌詞をブログやWebサイト (ホームページ) に掲載する\n"
           "　　● 歌詞をメールで友達に送信する\n"
           "　　● 歌詞を印刷して、家族以外の人に配る\n\n"
           "（つづく...）")},
      {"STTitle3", "STPage3", QStringLiteral("著作権について（つづき）"),
       QStringLiteral(
           "　これらの行為は、営利・非営利を問わず（お金儲けであるかどうかに関わらず）、禁止されています。\n\n"
           "　前のページで挙げたものは、著作権法違反となる場合の一例です。より詳しくは、Quaveroヘルプの“著作権"
           "について”ページをご覧ください。\n\n"
           "　くれぐれも、作詞家の方々の大切な財産である歌詞を、不適切に利用することがないようにしてください。"
           "利用者の皆さまがQuaveroを利用した結果、どのような損害が発生しても、配布者は一切の責任を負いません。")},
      {"STTitle5", "STPage5", QStringLiteral("プロキシの設定"),
       QStringLiteral(
           "　Quaveroは、標準的なHTTPプロキシに対応しています。お使いの環境がプロキシを必要とする場合は、以下の"
           "ボタンをクリックして設定を行ってください。\n\n"
           "　プロキシは、会社や学校などでインターネットを利用する際に必要な場合がありますが、通常は不要です。\n\n"
           "　よくわからない場合は、そのまま“次のページ”を押してください。なお、後から“環境設定”画面でプロキシの"
           "設定を変更することもできます。")},
      {"STTitle6", "STPage6", QStringLiteral("検索サイトの設定"),
       QStringLiteral(
           "　最適な検索結果を表示するために、お好きな音楽のジャンルをお聞かせください。当てはまるものをチェック"
           "していただくと、自動的に最適な歌詞サイトが設定されます。設定は、後から手動で変更することができます。\n\n"
           "　チェックしたら、“次のページ”を押してください。")},
      {"STTitle7", "STPage7", QStringLiteral("ご質問・ご意見・ご要望・バグリポートなど..."),
       QStringLiteral(
           "　Quaveroの“ヘルプ”メニューから“Quaveroヘルプ”を選ぶことで、Quaveroの操作方法を見ることができます。\n\n"
           "　") +
           SupportSentence()},
      {"STTitle8", "STPage8", QStringLiteral("まとめ"),
       QStringLiteral("　これで、チュートリアルは終わりです。\n\n"
                      "　楽しいミュージックライフのお供に、Quaveroをご活用いただければ幸いです。\n\n"
                      "　“スタート”を押すと、Quaveroのメイン画面に移動します。")},
  };
}
