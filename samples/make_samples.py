#!/usr/bin/env python3
"""Writes the bundled sample tree: small source files in every encoding and
line-break style the program handles, with comments in several languages.
The files are committed as this script writes them; run it again after
changing a text. Each entry: path, encoding, line break, text."""
import os

FILES = [
    ("c/hello_sjis.cpp", "cp932", "\r\n", """\
/*
 * 表示ルーチン: ソース表記の確認用サンプル
 * Sample display routine.
 */
#include <stdio.h>

// 画面に挨拶を表示する
int main(void) {
    const char *msg = "// これは文字列で、コメントではない";
    printf("%s\\n", msg);  // 行末コメント: 能力・予定・表
    return 0;
}
"""),
    ("c/util_eucjp.c", "euc_jp", "\n", """\
#include "util.h"

/* 半角カナ ｶﾀｶﾅ を含む EUC-JP のコメント */
int add(int a, int b) {
    return a + b; /* 合計を返す */
}

//--------------------------------
// 区切り線に挟まれたコメント
//--------------------------------
int sub(int a, int b) { return a - b; }
"""),
    ("c/config_jis.h", "iso2022_jp", "\r\n", """\
#ifndef CONFIG_H
#define CONFIG_H

/* 設定値: ISO-2022-JP (JIS) で保存されたヘッダ */
#define MAX_ITEMS 100   // 最大件数
#define TIMEOUT_MS 1500 // タイムアウト (ミリ秒)

#endif
"""),
    ("web/index_utf8.html", "utf-8", "\n", """\
<!DOCTYPE html>
<html lang="ja">
<head>
<meta charset="utf-8">
<title>サンプル</title>
<script>
// ページ読み込み時の処理 (UTF-8)
/* 複数行の
   コメント */
window.onload = function () { document.title = "読み込み完了"; };
</script>
</head>
<body><p>本文 — “引用符” と 絵文字 🌸</p></body>
</html>
"""),
    ("web/style_bom.css", "utf-8-sig", "\r\n", """\
/* 基本スタイル (UTF-8 BOM 付き, CRLF) */
body {
    margin: 0;          /* 余白なし */
    font-family: sans-serif;
}
/* Links: keep them readable */
a { color: #336699; }
"""),
    ("web/plain_rules.css", "utf-8", "\n", """\
table { border-collapse: collapse; }
td { padding: 2px 4px; }
"""),
    ("web/app.js", "utf-8", "\n", """\
'use strict';
// Toggle the menu. メニューの開閉
function toggle(menu) {
  /* The state lives in a class name. */
  menu.classList.toggle('open'); // 開閉を切り替える
}
const url = "http://example.com/path"; // the // inside the string is not a comment
"""),
    ("web/page.php", "cp932", "\r\n", """\
<?php
// 会員一覧を表示する (Shift_JIS)
$items = array('予定', '表示', '能力');
/* ループで出力
   する */
foreach ($items as $item) {
    echo $item; // 一件ずつ
}
?>
"""),
    ("vb/Module1.vb", "cp932", "\r\n", """\
Module Module1
    ' エントリポイント
    Sub Main()
        Dim s As String = "It's not a comment"
        Console.WriteLine(s) ' 出力する
    End Sub
End Module
"""),
    ("xml/settings.xml", "utf-8-sig", "\n", """\
<?xml version="1.0" encoding="UTF-8"?>
<!-- アプリケーション設定 (UTF-8 BOM, LF) -->
<settings>
  <!-- 多言語の
       コメント / comentario / commentaire -->
  <item key="lang">ja</item>
</settings>
"""),
    ("ruby/task.rb", "euc_jp", "\n", """\
# タスクを実行する (EUC-JP)
=begin
複数行コメント
Multi-line comment in Ruby
=end
def run(name)
  puts "run #{name}" # 実行
end
"""),
    ("pascal/unit1.pas", "cp932", "\r", """\
unit Unit1;
{ フォームの単位 (Shift_JIS, CR のみ) }
interface
// 公開部
procedure Hello;
implementation
procedure Hello;
begin
  WriteLn('{ not a comment }'); // 挨拶
end;
end.
"""),
    ("notes.txt", "utf-8", "\r\n", """\
Larkspire sample tree. サンプルツリー
// このファイルは .txt として PHP の記号で読まれる
Plain line without a comment.
"""),
]


def main():
    here = os.path.dirname(os.path.abspath(__file__))
    for path, encoding, line_break, text in FILES:
        full = os.path.join(here, path)
        os.makedirs(os.path.dirname(full), exist_ok=True)
        data = text.replace("\n", line_break).encode(encoding)
        with open(full, "wb") as f:
            f.write(data)


if __name__ == "__main__":
    main()
