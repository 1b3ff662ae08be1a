// zuno.menus: the page's native menus. `set` validates a menu template, numbers its actions 1, 2, 3 ... depth
// first, and hands the menu JSON to the window's menu bar; a chosen item comes back as "zunomenuselect" on
// window with the item's id as detail and runs that item's onSelect. Without a menu bar `supported` is false and
// `set` and `clear` answer false.
(function () {
  'use strict';
  var g = globalThis;
  var zuno = g.zuno = g.zuno || {};
  if (zuno.menus) return;
  var handlers = {};

  function host() {
    var native = g.__morva_menus_native;
    return native && typeof native.menusSet === 'function' ? native : null;
  }
  function fail(path, message) {
    throw new TypeError('zuno.menus.set: ' + (path ? path + ': ' : '') + message);
  }
  function isObject(value) { return value !== null && typeof value === 'object' && !Array.isArray(value); }

  function buildItem(item, path, table, next) {
    if (!isObject(item)) fail(path, 'expected an object');
    if (item.submenu !== undefined && item.onSelect !== undefined) {
      fail(path, 'submenu and onSelect are mutually exclusive');
    }
    var type = item.type === undefined ? (item.submenu !== undefined ? 'submenu' : 'action') : item.type;
    if (type === 'separator') {
      if (item.label !== undefined || item.submenu !== undefined || item.onSelect !== undefined) {
        fail(path, 'separator must not carry label/submenu/onSelect');
      }
      return { type: 'separator' };
    }
    if (type !== 'action' && type !== 'submenu') fail(path, 'unknown item type: ' + String(type));
    if (typeof item.label !== 'string') fail(path, 'missing label');
    if (type === 'submenu') {
      if (!Array.isArray(item.submenu)) fail(path, 'submenu must be an array');
      return { type: 'submenu', label: item.label, items: buildItems(item.submenu, path, table, next) };
    }
    if (typeof item.onSelect !== 'function') fail(path, 'onSelect must be a function');
    if (item.accelerator !== undefined && typeof item.accelerator !== 'string') {
      fail(path, 'accelerator must be a string');
    }
    if (item.enabled !== undefined && typeof item.enabled !== 'boolean') fail(path, 'enabled must be a boolean');
    var id = next.id++;
    table[id] = item.onSelect;
    var wire = { type: 'action', id: id, label: item.label, enabled: item.enabled === undefined ? true : item.enabled };
    if (item.accelerator !== undefined) wire.accelerator = item.accelerator;
    return wire;
  }
  function buildItems(items, path, table, next) {
    var out = [];
    for (var j = 0; j < items.length; j++) out.push(buildItem(items[j], path + '.submenu[' + j + ']', table, next));
    return out;
  }
  function call(operation, answer) {
    var parsed = null;
    try { parsed = JSON.parse(String(answer)); } catch (err) { parsed = null; }
    if (!parsed || typeof parsed !== 'object') throw new Error('zuno.menus.' + operation + ': host call failed');
    if (parsed.ok !== true) throw new Error('zuno.menus.' + operation + ': ' + String(parsed.error));
  }

  zuno.menus = {
    get supported() { return host() !== null; },
    set: function (template) {
      if (!Array.isArray(template)) fail('', 'template must be an array of menus');
      var table = {};
      var next = { id: 1 };
      var menus = [];
      for (var i = 0; i < template.length; i++) {
        var menu = template[i];
        var path = 'menus[' + i + ']';
        if (!isObject(menu)) fail(path, 'expected an object');
        if (typeof menu.label !== 'string') fail(path, 'missing label');
        if (!Array.isArray(menu.submenu)) fail(path, 'top-level menus must have a submenu array');
        menus.push({ label: menu.label, items: buildItems(menu.submenu, path, table, next) });
      }
      var native = host();
      if (!native) return false;
      call('set', native.menusSet(JSON.stringify(menus)));
      handlers = table;
      return true;
    },
    clear: function () {
      var native = host();
      if (!native) return false;
      call('clear', native.menusClear());
      handlers = {};
      return true;
    },
  };
  if (typeof g.addEventListener === 'function') {
    g.addEventListener('zunomenuselect', function (event) {
      var handler = handlers[event && event.detail];
      if (typeof handler === 'function') handler(event);
    });
  }
})();
