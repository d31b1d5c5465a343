'use strict';
// Toggle the menu. メニューの開閉
function toggle(menu) {
  /* The state lives in a class name. */
  menu.classList.toggle('open'); // 開閉を切り替える
}
const url = "http://example.com/path"; // the // inside the string is not a comment
