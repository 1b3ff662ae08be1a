// `FormData` (XMLHttpRequest Standard): an ordered list of name and value entries, a value being text or a `File`.
// Published for request and response bodies: `__morva_form_data_encode` (form data) -> {bytes, type} (the
// multipart/form-data body and its content type with the boundary) and `__morva_form_data_parse` (bytes, content
// type) -> form data, or a TypeError when the body is not form data of that type.
(function () {
  'use strict';
  var g = globalThis;
  var entryLists = new WeakMap();

  function ownEntries(formData) {
    var list = entryLists.get(formData);
    if (!list) throw new TypeError('Illegal invocation');
    return list;
  }
  function usv(value) { return g.__morva_usv(value); }
  function isBlob(value) { return typeof g.Blob === 'function' && value instanceof g.Blob; }
  // An entry: a blob value becomes a File, named "blob" unless it is a File or a file name is given.
  function makeEntry(name, value, filename, argumentCount) {
    if (!isBlob(value)) {
      if (argumentCount > 2) throw new TypeError("FormData value with a file name must be a Blob");
      return [usv(name), usv(value)];
    }
    var file = value;
    var isFile = typeof g.File === 'function' && value instanceof g.File;
    if (!isFile || filename !== undefined) {
      file = new g.File([value], filename !== undefined ? usv(filename) : isFile ? value.name : 'blob',
        { type: value.type, lastModified: isFile ? value.lastModified : undefined });
    }
    return [usv(name), file];
  }

  // The entries a form would submit: its named, enabled controls that are not buttons, checked boxes only.
  function formEntries(form) {
    var entries = [];
    var controls = form.querySelectorAll('input, select, textarea');
    for (var i = 0; i < controls.length; ++i) {
      var control = controls[i];
      var name = control.getAttribute('name');
      if (!name || control.disabled || control.form !== form) continue;
      var tag = control.tagName;
      var type = tag === 'INPUT' ? String(control.type).toLowerCase() : '';
      if (['submit', 'reset', 'button', 'image'].indexOf(type) >= 0) continue;
      if ((type === 'checkbox' || type === 'radio') && !control.checked) continue;
      if (type === 'file') {
        var files = control.files && control.files.length ? Array.from(control.files) : [null];
        files.forEach(function (f) {
          entries.push(f ? [name, f] : [name, new g.File([], '', { type: 'application/octet-stream' })]);
        });
      } else if (tag === 'SELECT') {
        Array.from(control.options).forEach(function (option) {
          if (option.selected && !option.disabled) entries.push([name, usv(option.value)]);
        });
      } else if (type === 'checkbox' || type === 'radio') {
        entries.push([name, control.hasAttribute('value') ? usv(control.value) : 'on']);
      } else {
        entries.push([name, usv(control.value)]);
      }
    }
    return entries;
  }

  function FormData(form) {
    if (!new.target) throw new TypeError("Constructor FormData requires 'new'");
    var list = [];
    entryLists.set(this, list);
    if (form === undefined) return;
    if (!form || form.tagName !== 'FORM') throw new TypeError("FormData argument is not a form element");
    formEntries(form).forEach(function (entry) { list.push(entry); });
  }
  FormData.prototype.append = function (name, value, filename) {
    if (arguments.length < 2) throw new TypeError('FormData.append needs a name and a value');
    ownEntries(this).push(makeEntry(name, value, filename, arguments.length));
  };
  FormData.prototype.set = function (name, value, filename) {
    if (arguments.length < 2) throw new TypeError('FormData.set needs a name and a value');
    var list = ownEntries(this);
    var entry = makeEntry(name, value, filename, arguments.length);
    var at = list.findIndex(function (e) { return e[0] === entry[0]; });
    if (at < 0) {
      list.push(entry);
      return;
    }
    list[at] = entry;
    for (var i = list.length - 1; i > at; --i) {
      if (list[i][0] === entry[0]) list.splice(i, 1);
    }
  };
  FormData.prototype.delete = function (name) {
    var list = ownEntries(this);
    var key = usv(name);
    for (var i = list.length - 1; i >= 0; --i) {
      if (list[i][0] === key) list.splice(i, 1);
    }
  };
  FormData.prototype.get = function (name) {
    var key = usv(name);
    var found = ownEntries(this).find(function (e) { return e[0] === key; });
    return found ? found[1] : null;
  };
  FormData.prototype.getAll = function (name) {
    var key = usv(name);
    return ownEntries(this).filter(function (e) { return e[0] === key; }).map(function (e) { return e[1]; });
  };
  FormData.prototype.has = function (name) {
    var key = usv(name);
    return ownEntries(this).some(function (e) { return e[0] === key; });
  };

  g.__morva_pair_iterable(FormData.prototype, 'FormData', ownEntries);
  Object.defineProperty(FormData.prototype, Symbol.toStringTag, { value: 'FormData', configurable: true });

  // ---- multipart/form-data (HTML, "multipart/form-data encoding algorithm") ----

  function utf8(text) { return g.__morva_text_encode(text); }
  function escapeName(text) { return text.replace(/\n/g, '%0A').replace(/\r/g, '%0D').replace(/"/g, '%22'); }
  function newlinesToCrlf(text) { return text.replace(/\r\n|\r|\n/g, '\r\n'); }
  function boundary() {
    var bytes = new Uint8Array(16);
    if (g.crypto && typeof g.crypto.getRandomValues === 'function') g.crypto.getRandomValues(bytes);
    else for (var i = 0; i < bytes.length; ++i) bytes[i] = Math.floor(Math.random() * 256);
    return '----formdata-morva-' + Array.from(bytes, function (b) { return (b < 16 ? '0' : '') + b.toString(16); })
      .join('');
  }
  function encode(formData) {
    var list = ownEntries(formData);
    var mark = boundary();
    var pieces = [];
    list.forEach(function (entry) {
      var head = '--' + mark + '\r\nContent-Disposition: form-data; name="' + escapeName(newlinesToCrlf(entry[0])) + '"';
      if (typeof entry[1] === 'string') {
        pieces.push(utf8(head + '\r\n\r\n' + newlinesToCrlf(entry[1]) + '\r\n'));
        return;
      }
      var file = entry[1];
      head += '; filename="' + escapeName(file.name) + '"\r\nContent-Type: ' +
        (file.type || 'application/octet-stream') + '\r\n\r\n';
      pieces.push(utf8(head), new Uint8Array(g.__morva_blob_data(file).bytes), utf8('\r\n'));
    });
    pieces.push(utf8('--' + mark + '--\r\n'));
    return { bytes: g.__morva_concat_bytes(pieces), type: 'multipart/form-data; boundary=' + mark };
  }

  // The parameter `name` of a content type or header value, unquoted.
  function parameter(value, name) {
    var re = new RegExp(';\\s*' + name + '\\s*=\\s*("(?:[^"\\\\]|\\\\.)*"|[^;]*)', 'i');
    var match = re.exec(value);
    if (!match) return null;
    var raw = match[1].trim();
    return raw[0] === '"' ? raw.slice(1, -1).replace(/\\(.)/g, '$1') : raw;
  }
  // A part's name or file name, with the escapes the encoder writes undone.
  function partName(value) {
    return value === null ? null : value.replace(/%0A/gi, '\n').replace(/%0D/gi, '\r').replace(/%22/g, '"');
  }
  function latin1(bytes) {
    var out = '';
    for (var i = 0; i < bytes.length; i += 8192) out += String.fromCharCode.apply(null, bytes.subarray(i, i + 8192));
    return out;
  }
  function decode(bytes) { return g.__morva_text_decode('UTF-8', bytes, false, false, false, 0); }
  function parseMultipart(bytes, mark) {
    var text = latin1(bytes);
    var delimiter = '--' + mark;
    var result = new FormData();
    var at = text.indexOf(delimiter);
    if (at < 0) throw new TypeError('Body is not multipart/form-data');
    at += delimiter.length;
    for (;;) {
      if (text.substr(at, 2) === '--') return result;
      if (text.substr(at, 2) !== '\r\n') throw new TypeError('Malformed multipart/form-data body');
      var headEnd = text.indexOf('\r\n\r\n', at + 2);
      if (headEnd < 0) throw new TypeError('Malformed multipart/form-data body');
      var next = text.indexOf('\r\n' + delimiter, headEnd + 4);
      if (next < 0) throw new TypeError('Malformed multipart/form-data body');
      var headers = decode(bytes.subarray(at + 2, headEnd)).split('\r\n');
      var disposition = null;
      var type = '';
      headers.forEach(function (line) {
        var colon = line.indexOf(':');
        var key = line.slice(0, colon).trim().toLowerCase();
        var value = line.slice(colon + 1).trim();
        if (key === 'content-disposition') disposition = value;
        if (key === 'content-type') type = value;
      });
      if (disposition === null || !/^form-data\s*(;|$)/i.test(disposition)) {
        throw new TypeError('Malformed multipart/form-data body');
      }
      var name = partName(parameter(disposition, 'name'));
      if (name === null) throw new TypeError('Malformed multipart/form-data body');
      var filename = partName(parameter(disposition, 'filename'));
      var content = bytes.subarray(headEnd + 4, next);
      if (filename === null) result.append(name, decode(content));
      else result.append(name, new g.File([content.slice()], filename, { type: type }));
      at = next + 2 + delimiter.length;
    }
  }
  function parse(bytes, contentType) {
    var essence = contentType === null ? '' : contentType.split(';')[0].trim().toLowerCase();
    if (essence === 'multipart/form-data') {
      var mark = parameter(contentType, 'boundary');
      if (mark === null || mark === '') throw new TypeError('multipart/form-data without a boundary');
      return parseMultipart(bytes, mark);
    }
    if (essence === 'application/x-www-form-urlencoded') {
      var result = new FormData();
      new g.URLSearchParams(decode(bytes)).forEach(function (value, name) { result.append(name, value); });
      return result;
    }
    throw new TypeError('Body is not form data');
  }

  g.__morva_form_data_encode = encode;
  g.__morva_form_data_parse = parse;
  g.FormData = FormData;
})();
