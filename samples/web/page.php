<?php
// 会員一覧を表示する (Shift_JIS)
$items = array('予定', '表示', '能力');
/* ループで出力
   する */
foreach ($items as $item) {
    echo $item; // 一件ずつ
}
?>
