// Canvas and media elements on a page that has neither canvas natives nor a media host: `getContext` gives null
// (and says so in the web-API diagnostics), export throws NotSupportedError, and `play()` rejects with one.
(function () {
  'use strict';
  var g = globalThis;
  var D = g.__morva_dom = g.__morva_dom || {};

  function notSupported(what) { return D.errorFromText('NotSupportedError: ' + what + ' is not available'); }
  function define(el, name, value) {
    if (!Object.prototype.hasOwnProperty.call(el, name)) {
      Object.defineProperty(el, name, { value: value, writable: true, configurable: true });
    }
  }

  // Also the canvas elements' road for a canvas that the canvas natives do not know (no live document).
  D.upgradeCanvasWithoutHost = function (el) {
    if (el.tagName !== 'CANVAS') return;
    define(el, 'getContext', function (kind) {
      D.reportUnsupportedWebApi('HTMLCanvasElement.getContext', 'canvas', 'unsupported',
        'no canvas rendering for context ' + String(kind));
      return null;
    });
    define(el, 'toDataURL', function () { throw notSupported('HTMLCanvasElement.toDataURL'); });
    define(el, 'toBlob', function () { throw notSupported('HTMLCanvasElement.toBlob'); });
  };
  if (typeof D.upgradeCanvasElement !== 'function') D.upgradeCanvasElement = D.upgradeCanvasWithoutHost;
  if (typeof D.upgradeMediaElement !== 'function') {
    D.upgradeMediaElement = function (el) {
      if (el.tagName !== 'VIDEO' && el.tagName !== 'AUDIO') return;
      define(el, 'play', function () { return Promise.reject(notSupported('media playback')); });
      define(el, 'pause', function () {});
      define(el, 'load', function () {});
      define(el, 'canPlayType', function () { return ''; });
      define(el, 'paused', true);
    };
  }
})();
