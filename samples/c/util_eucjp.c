#include "util.h"

/* 半角カナ ｶﾀｶﾅ を含む EUC-JP のコメント */
int add(int a, int b) {
    return a + b; /* 合計を返す */
}

//--------------------------------
// 区切り線に挟まれたコメント
//--------------------------------
int sub(int a, int b) { return a - b; }
