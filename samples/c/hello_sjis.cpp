/*
 * 表示ルーチン: ソース表記の確認用サンプル
 * Sample display routine.
 */
#include <stdio.h>

// 画面に挨拶を表示する
int main(void) {
    const char *msg = "// これは文字列で、コメントではない";
    printf("%s\n", msg);  // 行末コメント: 能力・予定・表
    return 0;
}
