#ifndef CONFIG_H
#define CONFIG_H

/* 設定値: ISO-2022-JP (JIS) で保存されたヘッダ */
#define MAX_ITEMS 100   // 最大件数
#define TIMEOUT_MS 1500 // タイムアウト (ミリ秒)

#endif
