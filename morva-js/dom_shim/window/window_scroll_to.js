// `scrollTo` and `scroll`: an options object's `left` and `top`, else the two coordinates; missing or falsy
// values scroll to 0.
globalThis.__morva_scrollTo_fn = function (xOrOptions, y) {
  var left;
  var top;
  if (xOrOptions !== null && typeof xOrOptions === 'object') {
    left = xOrOptions.left || 0;
    top = xOrOptions.top || 0;
  } else {
    left = xOrOptions || 0;
    top = y || 0;
  }
  globalThis.__morva_window_scrollTo(Number(left), Number(top));
};
