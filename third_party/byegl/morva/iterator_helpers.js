// The iterator helpers of ES2025 (`map`, `filter`, `toArray`, ...) on the shared prototype of the engine's
// iterators, for the libraries of the bundle that call them (`map.entries().map(...)`); the engine's V8 predates
// them. Each is defined only where missing, non-enumerable, as the standard defines them.
const IteratorPrototype = Object.getPrototypeOf(Object.getPrototypeOf([][Symbol.iterator]()));

const helpers = {
  *map(mapper) {
    let index = 0;
    for (const value of { [Symbol.iterator]: () => this }) yield mapper(value, index++);
  },
  *filter(predicate) {
    let index = 0;
    for (const value of { [Symbol.iterator]: () => this }) if (predicate(value, index++)) yield value;
  },
  *take(limit) {
    let left = Number(limit);
    if (left <= 0) return;
    for (const value of { [Symbol.iterator]: () => this }) {
      yield value;
      if (--left <= 0) return;
    }
  },
  *drop(count) {
    let left = Number(count);
    for (const value of { [Symbol.iterator]: () => this }) {
      if (left > 0) {
        --left;
        continue;
      }
      yield value;
    }
  },
  *flatMap(mapper) {
    let index = 0;
    for (const value of { [Symbol.iterator]: () => this }) yield* mapper(value, index++);
  },
  reduce(reducer, ...initial) {
    let index = 0;
    let accumulator;
    let started = initial.length > 0;
    if (started) accumulator = initial[0];
    for (const value of { [Symbol.iterator]: () => this }) {
      if (started) {
        accumulator = reducer(accumulator, value, index);
      } else {
        accumulator = value;
        started = true;
      }
      ++index;
    }
    if (!started) throw new TypeError('Reduce of empty iterator with no initial value');
    return accumulator;
  },
  toArray() {
    return Array.from({ [Symbol.iterator]: () => this });
  },
  forEach(callback) {
    let index = 0;
    for (const value of { [Symbol.iterator]: () => this }) callback(value, index++);
  },
  some(predicate) {
    let index = 0;
    for (const value of { [Symbol.iterator]: () => this }) if (predicate(value, index++)) return true;
    return false;
  },
  every(predicate) {
    let index = 0;
    for (const value of { [Symbol.iterator]: () => this }) if (!predicate(value, index++)) return false;
    return true;
  },
  find(predicate) {
    let index = 0;
    for (const value of { [Symbol.iterator]: () => this }) if (predicate(value, index++)) return value;
    return undefined;
  },
};

for (const name of Object.keys(helpers)) {
  if (typeof IteratorPrototype[name] === 'function') continue;
  Object.defineProperty(IteratorPrototype, name, { value: helpers[name], writable: true, configurable: true });
}
